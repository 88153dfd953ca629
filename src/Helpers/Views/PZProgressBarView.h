#pragma once
// A thin grey track with a rounded fill in the product blue. The progress is
// not clamped; a change of the fill's width animates.
#include <QVariantAnimation>
#include <QWidget>

class PZProgressBarView : public QWidget {
    Q_OBJECT

public:
    explicit PZProgressBarView(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    void updateProgress();

    // The fill's width once its animation has ended.
    qreal targetFillWidth() const { return m_targetFillWidth; }
    qreal fillWidth() const { return m_fillWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_progress = 0;
    double m_minimumFillWidth = 0;
    qreal m_fillWidth = 0;
    qreal m_targetFillWidth = 0;
    QVariantAnimation m_animation;
};
