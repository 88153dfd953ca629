/*
 * Fills a rounded rectangle with a vertical gradient on each paint. The corners outside the path
 * are not painted, so whatever lies behind shows there.
 */
#include "MeetRing/PZMeetRingRequestView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

PZMeetRingRequestView::PZMeetRingRequestView(QWidget* parent)
    : QWidget(parent)
{
}

QColor PZMeetRingRequestView::topColor()
{
    return QColor::fromRgbF(0.08f, 0.52f, 0.82f, 1.0f);
}

QColor PZMeetRingRequestView::bottomColor()
{
    return QColor::fromRgbF(0.06f, 0.44f, 0.71f, 1.0f);
}

void PZMeetRingRequestView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs over the current rect, so both end colours stay at the edges at any
    // height.
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, topColor());
    gradient.setColorAt(1, bottomColor());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, gradient);
}
