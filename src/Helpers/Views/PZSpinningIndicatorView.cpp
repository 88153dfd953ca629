/*
 * Draws a ring of spokes and turns it by moving one step counter. The timer advances m_step and
 * asks for a repaint; paintEvent derives each spoke's opacity from its distance behind that step.
 * Stopping ends only the ticks: the spokes are still painted, and the next start goes on from the
 * same step.
 */
#include "Helpers/Views/PZSpinningIndicatorView.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kFrameMs = 80;

}  // namespace

PZSpinningIndicatorView::PZSpinningIndicatorView(QWidget* parent)
    : QWidget(parent)
{
    // Clicks pass through to whatever lies beneath the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % m_lineCount;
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

void PZSpinningIndicatorView::setLineLength(qreal length)
{
    m_lineLength = std::max<qreal>(0, length);
    update();
}

void PZSpinningIndicatorView::setLineWidth(qreal width)
{
    m_lineWidth = std::max<qreal>(0, width);
    update();
}

void PZSpinningIndicatorView::setInnerMargin(qreal margin)
{
    m_innerMargin = std::max<qreal>(0, margin);
    update();
}

// At least one spoke is kept because the count is a divisor in the timer and in paintEvent. The
// step is wrapped into the new range: step 10 with 4 spokes becomes 2.
void PZSpinningIndicatorView::setLineCount(int count)
{
    m_lineCount = std::max(1, count);
    m_step %= m_lineCount;
    update();
}

void PZSpinningIndicatorView::setSpinsWhileShown(bool spins)
{
    m_spinsWhileShown = spins;
    // A view already on screen gets no further show event, so it has to be started here.
    if (spins && isVisible())
        startAnimation();
}

void PZSpinningIndicatorView::setControlSize(ControlSize size)
{
    m_controlSize = size;
    update();
}

// Small and mini are upper limits, not fixed sizes: a 40 by 12 view gives 12 for Small and 10 for
// Mini.
qreal PZSpinningIndicatorView::spinnerSide(ControlSize size, const QSizeF& view)
{
    const qreal side = std::min(view.width(), view.height());
    switch (size) {
    case ControlSize::Small:
        return std::min<qreal>(side, 16);
    case ControlSize::Mini:
        return std::min<qreal>(side, 10);
    case ControlSize::Regular:
        break;
    }
    return side;
}

void PZSpinningIndicatorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_spinsWhileShown)
        startAnimation();
}

void PZSpinningIndicatorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_spinsWhileShown)
        m_timer.stop();
}

void PZSpinningIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = spinnerSide(m_controlSize, QSizeF(size()));
    const qreal penWidth = m_lineWidth > 0 ? m_lineWidth : std::max<qreal>(1.0, side / 9);
    qreal inner = side / 2 * 0.45;
    // Half the pen width is held back because the round cap reaches that far past the line's end.
    // A side of 18 gives pen 2, inner 4.05 and outer 8, so the tip just touches the edge at 9.
    qreal outer = side / 2 - penWidth / 2;
    // A set length fixes both ends from the margin, regardless of the view's size. A margin alone
    // moves only the inner end.
    if (m_lineLength > 0) {
        inner = m_innerMargin;
        outer = m_innerMargin + m_lineLength;
    } else if (m_innerMargin > 0) {
        inner = m_innerMargin;
    }
    QPen pen(m_color);
    pen.setWidthF(penWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < m_lineCount; ++i) {
        // The spoke at the current step is opaque; those behind it fade out.
        const int age = (m_step - i + m_lineCount) % m_lineCount;
        QColor c = m_color;
        // With 12 spokes at step 2, spoke 2 has age 0 and alpha 1, spoke 1 has age 1 and about
        // 0.93, and spoke 3 has age 11 and 0.2. The max avoids dividing by zero with a single
        // spoke.
        c.setAlphaF(float(1.0 - 0.8 * age / std::max(1, m_lineCount - 1)));
        pen.setColor(c);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / m_lineCount);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
