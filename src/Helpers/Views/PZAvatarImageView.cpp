/*
 * Paints a round picture, a ring and a presence dot at places worked out by layoutForSize(). That
 * function calculates from the bottom left corner and converts each rectangle to Qt coordinates
 * last. The layout is made anew from the current size in each paint, so a resize needs no
 * bookkeeping, and setters that change the look just store the value and ask for a repaint.
 */
#include "Helpers/Views/PZAvatarImageView.h"

#include "Platform/Bundle.h"
#include "Platform/Geometry.h"

#include <QPainter>
#include <QPainterPath>

PZAvatarImageView::Layout PZAvatarImageView::layoutForSize(qreal width, qreal height)
{
    const qreal W = width;
    const QRectF border(0, 0, W, W);
    const QRectF avator(2, 2, W - 4, W - 4);
    const qreal side = width * (0.5 - double(0.4f) * double(0.70710677f));
    const qreal x = border.center().x() + double(0.45f) * double(0.6427876f) * W;
    const qreal y = border.center().y() - double(0.45f) * double(0.7660445f) * border.height();
    Layout layout;
    layout.border = flipRect(border, height);
    layout.avator = flipRect(avator, height);
    layout.avatorRadius = (W - 4) / 2;
    layout.presence = flipRect(QRectF(x, y, side, side), height);
    return layout;
}

PZAvatarImageView::PZAvatarImageView(QWidget* parent)
    : QWidget(parent)
    , m_presenceImage(Bundle::image(QStringLiteral("presence_indicator_online")))
{
}

void PZAvatarImageView::setAvatorImage(const QImage& image)
{
    m_avatorImage = image;
    update();
}

void PZAvatarImageView::setPhotoFromUrl(const QUrl& url)
{
    QImage image;
    if (url.isLocalFile())
        image = QImage(url.toLocalFile());
    else
        image = Bundle::image(QStringLiteral("owner_default_avatar"));
    // A local file that cannot be read leaves a null image here, for which paintEvent() draws no
    // picture.
    setAvatorImage(image);
}

void PZAvatarImageView::setOnline(bool online)
{
    m_online = online;
    m_presenceVisible = online;
    update();
}

void PZAvatarImageView::setHideBorder(bool hide)
{
    m_hideBorder = hide;
    update();
}

void PZAvatarImageView::setShowUserProfile(bool show)
{
    m_showUserProfile = show;
    // The hover attribute makes Qt repaint the widget when the mouse enters or leaves, so it is
    // set only while the profile is enabled.
    setAttribute(Qt::WA_Hover, show);
}

void PZAvatarImageView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The pop-over may have been deleted elsewhere; the QPointer is then null and nothing is
    // closed.
    if (m_showUserProfile && m_profilePopover)
        m_profilePopover->close();
}

void PZAvatarImageView::paintEvent(QPaintEvent*)
{
    const Layout layout = layoutForSize(width(), height());
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    if (!m_avatorImage.isNull()) {
        QPainterPath circle;
        circle.addRoundedRect(layout.avator, layout.avatorRadius, layout.avatorRadius);
        // The clip must not outlast the picture: the ring and the dot reach outside this circle
        // and would be cut off.
        painter.save();
        painter.setClipPath(circle);
        // The whole image is stretched to the square, so one that is not square loses its
        // proportions.
        painter.drawImage(layout.avator, m_avatorImage);
        painter.restore();
    }
    if (!m_hideBorder) {
        // A 2-point ring drawn inside the square, as a layer border is.
        painter.setPen(QPen(Qt::white, 2.0));
        painter.setBrush(Qt::NoBrush);
        // A pen lies half on each side of its path, so moving the path in by 1 puts the outer edge
        // of the 2 wide ring exactly on the border.
        painter.drawEllipse(layout.border.adjusted(1, 1, -1, -1));
    }
    if (m_presenceVisible && !m_presenceImage.isNull()) {
        // Scaled proportionally to fit the dot's square.
        const QSizeF fitted = QSizeF(m_presenceImage.size()).scaled(layout.presence.size(), Qt::KeepAspectRatio);
        // A 40 x 20 image in a 20 x 20 square becomes 20 x 10, centred with 5 free above and
        // below.
        QRectF target(QPointF(), fitted);
        target.moveCenter(layout.presence.center());
        painter.drawImage(target, m_presenceImage);
    }
}
