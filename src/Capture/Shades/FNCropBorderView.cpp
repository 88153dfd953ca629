/*
 * Draws the selection's frame and handles, and turns mouse events into cursor shapes and signals
 * without changing the selection itself. The geometry from FNCropHandles has y upwards, so points
 * pass through toView before a hit test and rectangles are flipped before painting. Hit areas are
 * cached and recomputed on a resize or when the handles are shown again, while painting works from
 * the current size.
 */
#include "Capture/Shades/FNCropBorderView.h"

#include "Capture/Shades/FNCropHandles.h"
#include "Platform/Geometry.h"

#include <QMouseEvent>
#include <QPainter>

FNCropBorderView::FNCropBorderView(QWidget* parent)
    : QWidget(parent)
{
    // Nothing erases the background, so only the line and the dots cover what the parent painted.
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves arrive only while a button is down, and the hover cursor would not
    // follow the pointer.
    setMouseTracking(true);
    updateTrackRects();
}

FNCropBorderView::~FNCropBorderView()
{
    unsetCursor();
}

void FNCropBorderView::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void FNCropBorderView::setHideHandleRect(bool hide)
{
    m_hideHandles = hide;
    // Needs the new flag: when the handles come back, this refreshes areas that a resize left
    // stale while they were hidden.
    updateTrackRects();
    update();
}

bool FNCropBorderView::isInResizeRect(const QPointF& point) const
{
    return FNCropHandles::handleAt(m_handleAreas, point) >= 0;
}

void FNCropBorderView::updateTrackRects()
{
    // Hidden handles keep their last areas, so presses there still resize.
    if (m_hideHandles)
        return;
    m_handleAreas = FNCropHandles::handleRects(size());
    m_contentTrackRect = FNCropHandles::contentTrackRect(size());
}

QPointF FNCropBorderView::toView(const QPointF& widgetPoint) const
{
    return Geometry::flipPoint(widgetPoint, height());
}

void FNCropBorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    painter.setPen(QPen(m_borderColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Geometry::flipRect(FNCropHandles::frameLineRect(size()), h));
    if (m_hideHandles)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 130 / 255.0, 213 / 255.0, 0.85));
    for (const QRectF& dot : FNCropHandles::handleRects(size()))
        painter.drawEllipse(Geometry::flipRect(dot, h));
    // Painted after the blue dots, which would otherwise cover these smaller white ones.
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.95));
    for (const QRectF& dot : FNCropHandles::innerDotRects(size()))
        painter.drawEllipse(Geometry::flipRect(dot, h));
}

void FNCropBorderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTrackRects();
}

void FNCropBorderView::updateHoverCursor(const QPointF& point)
{
    if (m_hideHandles)
        return;
    const int handle = FNCropHandles::handleAt(m_handleAreas, point);
    if (handle >= 0)
        setCursor(FNCropHandles::cursorForHandle(handle));
    else if (FNCropHandles::contains(m_contentTrackRect, point))
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void FNCropBorderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    // Parent coordinates stay steady even if this view is moved during the drag; its own would
    // shift with it.
    emit pressed(mapToParent(event->position()));
    m_dragging = true;
    // The cursor holds during the drag; a move inside shows the closed hand.
    const QPointF point = toView(event->position());
    if (!isInResizeRect(point) && FNCropHandles::contains(m_contentTrackRect, point))
        setCursor(Qt::ClosedHandCursor);
}

void FNCropBorderView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the buttons held down tell hovering from dragging.
    if (!(event->buttons() & Qt::LeftButton)) {
        updateHoverCursor(toView(event->position()));
        return;
    }
    emit dragged(mapToParent(event->position()));
    m_dragging = true;
}

void FNCropBorderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit released(mapToParent(event->position()));
    // Cleared after the signal, so a receiver still finds isDragging() true while it handles the
    // release.
    m_dragging = false;
    if (!isInResizeRect(toView(event->position())))
        setCursor(Qt::OpenHandCursor);
}

void FNCropBorderView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A drag may leave the view, and it keeps its cursor there.
    if (!m_dragging)
        setCursor(Qt::ArrowCursor);
}
