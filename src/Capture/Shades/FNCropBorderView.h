#pragma once
// Border and eight handles around the crop selection. Sets the pointer's shape
// and hands presses, drags and releases on to the overlay, which decides.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

class FNCropBorderView : public QWidget {
    Q_OBJECT
public:
    explicit FNCropBorderView(QWidget* parent = nullptr);
    ~FNCropBorderView() override;

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    bool hideHandleRect() const { return m_hideHandles; }
    void setHideHandleRect(bool hide);
    // `point` in the view's own bottom-left coordinates.
    bool isInResizeRect(const QPointF& point) const;
    // Handle areas last computed, bottom-left coordinates; kept while hidden.
    QList<QRectF> handleTrackRects() const { return m_handleAreas; }
    bool isDragging() const { return m_dragging; }

signals:
    // Positions in the parent's widget coordinates.
    void pressed(QPointF position);
    void dragged(QPointF position);
    void released(QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateTrackRects();
    QPointF toView(const QPointF& widgetPoint) const;
    void updateHoverCursor(const QPointF& viewPoint);

    QList<QRectF> m_handleAreas;
    QRectF m_contentTrackRect;
    bool m_dragging = false;
    bool m_hideHandles = false;
    QColor m_borderColor = QColor::fromRgbF(0, 130 / 255.0, 213 / 255.0, 0.85);
};
