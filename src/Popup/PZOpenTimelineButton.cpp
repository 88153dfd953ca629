/*
 * Paints itself completely: the stretched background, a dark veil while pressed, then the centred
 * title, each over the one before.
 */
#include "Popup/PZOpenTimelineButton.h"

#include "Helpers/Categories/ImageStretchable.h"
#include "Platform/Bundle.h"

#include <QFontMetrics>
#include <QPainter>

PZOpenTimelineButton::PZOpenTimelineButton(QWidget* parent)
    : PZCursorButton(parent)
{
    setButtonCursor(QCursor(Qt::PointingHandCursor));
    setFlat(true);
}

QSize PZOpenTimelineButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With kInset 5 this adds 28 to the title's width and 12 to the font's height, so a title 70
    // wide asks for 98.
    return QSize(metrics.horizontalAdvance(text()) + 4 * int(kInset) + 8, metrics.height() + 2 * int(kInset) + 2);
}

QImage PZOpenTimelineButton::backgroundForSize(const QSize& size)
{
    const QImage image = Bundle::image(QStringLiteral("open_timeline"));
    // A null image tells paintEvent to skip the background; the title is still drawn.
    if (image.isNull() || size.isEmpty())
        return QImage();
    return ImageStretchable::stretchableImageWithSize(image, QSizeF(size), {kInset, kInset, kInset, kInset});
}

void PZOpenTimelineButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage background = backgroundForSize(size());
    if (!background.isNull())
        painter.drawImage(rect(), background);
    // Black at alpha 40 of 255 darkens the background by about a sixth and leaves the title, drawn
    // later, white.
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
