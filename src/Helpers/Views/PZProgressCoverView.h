#pragma once
// A near-white veil over a window's content while a request runs, with a
// spinner in the middle and an optional message under it. It takes every
// mouse event, so nothing below it can be clicked, and follows its parent's size.
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class PZProgressCoverView : public QWidget {
    Q_OBJECT

public:
    static PZProgressCoverView* progressCoverViewWithFrame(const QRect& frame, const QString& message = {});
    PZProgressCoverView(const QRect& frame, const QString& message, QWidget* parent = nullptr);

    // Adds the cover to `view` above all of its children.
    void startAnimationForView(QWidget* view);
    void stopAnimation();
    // Moves and resizes the cover; a cover without message re-centres its spinner at 40 by 40.
    void setFrame(const QRect& frame);

    // The spinning-lines indicator: the cover makes its own (black, lines 7 long
    // and 2 wide, 12 lines, inner margin 6, spinning while shown); another one
    // set here replaces it and is placed the same way.
    void setProgressIndicator(QWidget* indicator);
    QWidget* progressIndicator() const { return m_progressIndicator; }
    QRectF progressIndicatorFrame() const { return m_indicatorFrame; }

    QString indicatorMessage() const { return m_indicatorMessage; }
    QLabel* messageTextField() const { return m_messageTextField; }
    qreal coverLayerWidth() const { return m_coverLayerWidth; }
    QColor coverColor() const { return m_coverColor; }
    void setCoverColor(const QColor& color) { m_coverColor = color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void placeIndicator(const QRectF& bottomLeftFrame);

    QString m_indicatorMessage;
    QPointer<QWidget> m_progressIndicator;
    QLabel* m_messageTextField = nullptr;
    QRectF m_indicatorFrame;
    qreal m_coverLayerWidth = 40;
    QColor m_coverColor;
};
