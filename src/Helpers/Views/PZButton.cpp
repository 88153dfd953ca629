/*
 * Lays out and paints a button's title and image by hand, leaving just the bevel to the style.
 * contentFrames() derives both rectangles from the style's contents area, the icon size and the
 * text width, then applies the insets. paintEvent() computes them anew at each repaint, so nothing
 * is cached that a changed text or font could leave stale.
 */
#include "Helpers/Views/PZButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr qreal kImageTitleSpacing = 4;

}  // namespace

PZButton::PZButton(QWidget* parent)
    : QPushButton(parent)
{
}

PZButton::PZButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
}

PZButton::ContentFrames PZButton::contentFrames() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSizeF iconSize = icon().isNull() ? QSizeF() : QSizeF(this->iconSize());
    const qreal textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());

    ContentFrames frames;
    // Without an icon of positive size the title gets the whole contents area and the image frame
    // stays null.
    if (iconSize.isEmpty()) {
        frames.title = contents;
    } else if (text().isEmpty() || m_imagePosition == ImagePosition::Behind) {
        frames.image = QRectF(QPointF(), iconSize);
        frames.image.moveCenter(contents.center());
        if (!text().isEmpty())
            frames.title = contents;
    } else {
        // Image then title, centred together.
        const qreal total = iconSize.width() + kImageTitleSpacing + textWidth;
        // With contents 100 wide from x 0, an icon 16 wide and text 40 wide, total is 60: the
        // image starts at 20 and the title at 40.
        const qreal x = contents.x() + (contents.width() - total) / 2;
        frames.image = QRectF(x, contents.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
        frames.title = QRectF(frames.image.right() + kImageTitleSpacing, contents.y(), textWidth, contents.height());
    }
    // Button coordinates already run top-down, as the insets expect.
    frames.title = m_texteEdgeInsets.applied(frames.title);
    // A null frame means no image; insets could turn it into a real rectangle.
    if (!frames.image.isNull())
        frames.image = m_imageEdgeInsets.applied(frames.image);
    return frames;
}

void PZButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Drawing the full button control instead would add the style's own label under this one.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const ContentFrames frames = contentFrames();
    if (!icon().isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(&painter, frames.image.toAlignedRect(), Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
    }
    if (!text().isEmpty()) {
        painter.save();
        const QColor color = m_textColor.isValid() ? m_textColor : palette().color(QPalette::ButtonText);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(frames.title, Qt::AlignCenter | Qt::TextSingleLine, text());
        painter.restore();
    }
}
