#include "Helpers/Views/PZSpinningIndicatorView.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kSpokes = 12;
constexpr int kFrameMs = 80;

}  // namespace

PZSpinningIndicatorView::PZSpinningIndicatorView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void PZSpinningIndicatorView::startAnimation()
{
    m_timer.start();
    update();
}

void PZSpinningIndicatorView::stopAnimation()
{
    m_timer.stop();
    update();
}

void PZSpinningIndicatorView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void PZSpinningIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen(m_color);
    pen.setWidthF(std::max<qreal>(1.0, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is opaque; those behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = m_color;
        c.setAlphaF(float(1.0 - 0.8 * age / (kSpokes - 1)));
        pen.setColor(c);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + pen.widthF() / 2));
        painter.restore();
    }
}
