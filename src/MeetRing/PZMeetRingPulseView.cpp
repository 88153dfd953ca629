/*
 * A 16 ms timer requests repaints, and each paint computes the rings from the clock instead of
 * counting ticks. A late tick therefore skips ahead and does not slow the pulse. The avatar
 * child's geometry is the base for both rings, so they follow it when a resize recentres it.
 */
#include "MeetRing/PZMeetRingPulseView.h"

#include "Helpers/Views/PZAvatarImageView.h"
#include "MeetRing/PZMeetRingAnimation.h"

#include <QPainter>
#include <QPainterPath>

PZMeetRingPulseView::PZMeetRingPulseView(int avatarSide, QWidget* parent)
    : QWidget(parent)
    , m_avatar(new PZAvatarImageView(this))
{
    m_avatar->resize(avatarSide, avatarSide);
    m_clock.start();
    m_tick.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_tick.start();
}

double PZMeetRingPulseView::elapsedSeconds() const
{
    return double(m_clock.nsecsElapsed()) / 1e9;
}

void PZMeetRingPulseView::resizeEvent(QResizeEvent*)
{
    // Only the position changes; the size stays as the constructor set it.
    QRect r = m_avatar->geometry();
    r.moveCenter(rect().center());
    m_avatar->setGeometry(r);
}

void PZMeetRingPulseView::paintEvent(QPaintEvent*)
{
    // Children paint over their parent, so the rings stay under the avatar.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double elapsed = elapsedSeconds();
    const QRectF avatar = m_avatar->geometry();
    for (int ring = 0; ring < PZMeetRingAnimation::kRingCount; ++ring) {
        const PZMeetRingFrame f = PZMeetRingAnimation::frame(ring, elapsed);
        const QRectF outer = PZMeetRingAnimation::scaledRect(avatar, f.scale);
        // The border lies inside the ring's frame and grows with its scale.
        const double width = f.borderWidth * f.scale;
        QPainterPath path;
        path.addEllipse(outer);
        // The path's default odd-even rule leaves the inner ellipse empty, so only the band
        // between the two is filled. Halfway through, a border of 3.5 at scale 1.4 makes it 4.9
        // wide.
        path.addEllipse(outer.adjusted(width, width, -width, -width));
        painter.setOpacity(f.opacity);
        painter.fillPath(path, Qt::white);
    }
}
