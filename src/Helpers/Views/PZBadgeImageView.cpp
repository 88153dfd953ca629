/*
 * Draws a short text in white on a red rounded badge. setText() stores the display form and
 * measures it, which also fills m_textFrame; painting relies on that rectangle, so the text has to
 * be measured after each change. The widget does not resize itself: updateGeometry() only tells a
 * layout that sizeHint() may have a new answer.
 */
#include "Helpers/Views/PZBadgeImageView.h"

#include "Platform/Geometry.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

// The integer value of a text as a number reader sees it: leading white space,
// an optional sign, then digits up to the first other character; 0 without digits.
long long integerValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        // Stops while value * 10 + 9 still fits, since signed overflow is undefined. Returning the
        // limit early is enough, because the result is only compared with 1000.
        if (value > (LLONG_MAX - 9) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return negative ? -value : value;
}

}  // namespace

// Only the number at the start decides: "12 new" is read as 12 and comes back whole, and a text
// without leading digits counts as 0 and is also kept.
QString PZBadgeImageView::displayText(const QString& text)
{
    return integerValue(text) >= 1000 ? QStringLiteral("99+") : text;
}

QFont PZBadgeImageView::badgeFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(11);
    return font;
}

PZBadgeImageView::PZBadgeImageView(QWidget* parent)
    : PZBadgeImageView(QRect(0, 0, 25, 17), parent)
{
}

PZBadgeImageView::PZBadgeImageView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    // The geometry has to be set first, because setupLayers() takes the corner radius from the
    // height: 17 / 2 - 1 = 7.5 for the default frame.
    setGeometry(frame);
    setupLayers();
}

void PZBadgeImageView::setupLayers()
{
    m_cornerRadius = height() / 2.0 - 1;
}

void PZBadgeImageView::setText(const QString& text)
{
    m_text = displayText(text);
    // Called for its side effect of refreshing m_textFrame; the returned size is not needed here.
    intrinsicContentSize();
    updateGeometry();
    update();
}

// Adds 5 on the left and right and 1 above and below: a text measuring 20 x 14 gives a 30 x 16
// badge. Though const, it writes m_textFrame. An empty text returns early and leaves the previous
// frame in place, so paintEvent() tests the text as well as the frame.
QSizeF PZBadgeImageView::intrinsicContentSize() const
{
    if (m_text.isEmpty())
        return QSizeF(25, 17);
    const QFontMetricsF metrics(badgeFont());
    const QSizeF measured(metrics.horizontalAdvance(m_text), metrics.lineSpacing());
    m_textFrame = QRectF(5, 1, measured.width(), measured.height());
    return QSizeF(measured.width() + 10, measured.height() + 2);
}

QSize PZBadgeImageView::sizeHint() const
{
    const QSizeF size = intrinsicContentSize();
    // Rounded up, as rounding down could cut off a fraction of the last character.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QRectF PZBadgeImageView::textLayerFrame() const
{
    // Uses the height at the time of the call, so a resize needs no new measurement.
    return flipRect(m_textFrame, height());
}

void PZBadgeImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.93f, 0.25f, 0.18f, 1.0f));
    // A badge less than 2 high gets a negative corner radius, which is raised to 0, meaning square
    // corners.
    const qreal radius = std::max<qreal>(0, m_cornerRadius);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (m_text.isEmpty() || m_textFrame.isEmpty())
        return;
    painter.setPen(Qt::white);
    painter.setFont(badgeFont());
    painter.drawText(textLayerFrame(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_text);
}
