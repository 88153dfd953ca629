/*
 * Paints the placeholder over the whole view, then the cover clipped to a rounded square on top.
 * showCoverImage() prepares the picture for the size the view has at that moment, and paintEvent()
 * draws that stored copy into coverImageFrame().
 */
#include "Helpers/Views/PZCoverImageView.h"

#include "Helpers/Categories/ImageExtention.h"
#include "Platform/Bundle.h"
#include "Platform/Geometry.h"

#include <QPainter>
#include <QPainterPath>

PZCoverImageView::PZCoverImageView(QWidget* parent)
    : QWidget(parent)
    , m_placeholder(Bundle::image(QStringLiteral("chat_topic_binder_holder")))
{
}

void PZCoverImageView::showCoverImage(const QImage& image)
{
    m_cover = image.isNull() ? QImage() : ImageExtention::imageWithSize(image, size());
    update();
}

QRectF PZCoverImageView::coverImageFrame() const
{
    const qreal W = width();
    // In a view 60 wide and 80 tall the square is 58 a side and its top lands at 80 - 1 - 58 = 21.
    return flipRect(QRectF(1, 1, W - 2, W - 2), height());
}

void PZCoverImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!m_placeholder.isNull())
        painter.drawImage(QRectF(rect()), m_placeholder);
    const QRectF frame = coverImageFrame();
    if (m_cover.isNull() || frame.isEmpty())
        return;
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 2.0, 2.0);
    painter.setClipPath(rounded);
    painter.drawImage(frame, m_cover);
}
