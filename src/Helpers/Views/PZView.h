#pragma once
// A view with an optional fill colour.
#include <QColor>
#include <QWidget>

class PZView : public QWidget {
    Q_OBJECT
public:
    explicit PZView(QWidget* parent = nullptr);

    // An invalid colour means none: the view then draws nothing of its own.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor;
};
