/*
 * Shows a countdown as a ring with a number in its middle. Starting sets off two chains of
 * single-shot timers: update turns the ring in thirtieths, and updateTime takes steps off the time
 * left. Both work on the same appearance record, which paintEvent hands to the static drawing
 * function. Each chain carries the number of its run and ends once the view is stopped or a newer
 * run has begun.
 */
#include "Helpers/Views/CircleCounterView.h"

#include "Helpers/Views/CircleCounterViewDelegate.h"
#include "Platform/StringFormat.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Time left counts as zero within this much; below it as well, so that
// seconds that are not a whole number of steps still end.
constexpr float kZero = 0.0001f;

QFont defaultNumberFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setBold(true);
    font.setPixelSize(20);
    return font;
}

}  // namespace

float CircleCounterView::arcRadius(qreal width, double circleBorderWidth)
{
    // For a width of 200 and a border of 10 this is 100 - 5 - 45 = 50. A narrow view gets 0, and
    // drawCounter then leaves out the ring.
    return std::max(0.0f, float(width / 2 - circleBorderWidth / 2 - 45));
}

void CircleCounterView::drawCounter(QPainter& painter, const QRectF& rect, const Appearance& a)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The rounded dark square the view's layer shows.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
    painter.drawRoundedRect(rect, 10, 10);

    const float r = arcRadius(rect.width(), a.circleBorderWidth);
    if (r > 0) {
        // Angles as seen on the screen: counter-clockwise from the right, -90 at the bottom.
        const double turn = 360.0 * (a.segment + 1) / 30.0;
        // At segment 14 turn is 180: the growing ring starts at the bottom and covers half, the
        // shrinking one starts at the top and covers the other half. At segment 29 turn is 360, a
        // full ring or none.
        const double start = a.circleIncre ? -90.0 : turn - 90.0;
        const double sweep = a.circleIncre ? turn : 360.0 - turn;
        const QPointF c = rect.center();
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, sweep);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(a.circleColor, a.circleBorderWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawPath(arc);
    }

    const QString text = StringFormat::fill(a.timeFormatString, double(a.remainingTime));
    const QFontMetricsF metrics(a.numberFont);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const QRectF textRect(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2,
                          size.width(), size.height());
    painter.setFont(a.numberFont);
    painter.setPen(QPen(a.numberColor, 1));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

CircleCounterView::CircleCounterView(QWidget* parent)
    : QWidget(parent)
{
    setup();
}

CircleCounterView::CircleCounterView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setup();
}

void CircleCounterView::setup()
{
    m_appearance = Appearance();
    m_appearance.numberFont = defaultNumberFont();
    m_step = 1;
    m_circleTimeInterval = 1.0f;
    m_running = false;
    setAttribute(Qt::WA_TranslucentBackground);
}

void CircleCounterView::startWithSeconds(float seconds, float interval, const QString& timeFormat)
{
    m_appearance.timeFormatString = timeFormat;
    startWithSeconds(seconds, interval);
}

void CircleCounterView::startWithSeconds(float seconds, float interval)
{
    // A step longer than the whole time is replaced by a tenth of it: 5 seconds with interval 10
    // go in steps of 0.5.
    m_step = interval > seconds ? seconds / 10 : interval;
    startWithSeconds(seconds);
}

void CircleCounterView::startWithSeconds(float seconds)
{
    // Refuses NaN as well as zero and negative times; a run already going on is not ended.
    if (!(seconds > 0))
        return;
    m_appearance.remainingTime = seconds;
    m_running = true;
    m_appearance.segment = 0;
    // A new number disowns timers still pending from an earlier start; without it two runs would
    // drive the same view.
    const quint64 run = ++m_run;
    update(run);
    // The first step is taken at once: 3 seconds in steps of 1 show 2 from the start and finish
    // two steps later.
    updateTime(run);
}

void CircleCounterView::stop()
{
    // Pending timers are not cancelled; they still fire, see the flag and end. The time left stays
    // on display.
    m_running = false;
}

void CircleCounterView::update(quint64 run)
{
    if (!m_running || run != m_run)
        return;
    m_appearance.segment = (m_appearance.segment + 1) % 30;
    if (m_appearance.remainingTime < kZero) {
        m_appearance.segment = 29;
        m_appearance.remainingTime = 0;
        if (parentWidget() && m_delegate)
            m_delegate->counterDownFinished(this);
    } else {
        // With the interval of 1 second a thirtieth is 33 ms; the lower bound keeps the delay from
        // becoming 0.
        const int ms = std::max(1, int(std::lround(m_circleTimeInterval / 30.0f * 1000)));
        QTimer::singleShot(ms, this, [this, run] { update(run); });
    }
    QWidget::update();
}

void CircleCounterView::updateTime(quint64 run)
{
    if (!m_running || run != m_run)
        return;
    m_appearance.remainingTime -= m_step;
    if (m_appearance.remainingTime >= kZero) {
        const int ms = std::max(1, int(std::lround(m_step * 1000)));
        QTimer::singleShot(ms, this, [this, run] { updateTime(run); });
        return;
    }
    finish();
}

void CircleCounterView::finish()
{
    m_appearance.segment = 29;
    m_appearance.remainingTime = 0;
    QWidget::update();
    if (parentWidget() && m_delegate)
        m_delegate->counterDownFinished(this);
}

void CircleCounterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawCounter(painter, QRectF(rect()), m_appearance);
}
