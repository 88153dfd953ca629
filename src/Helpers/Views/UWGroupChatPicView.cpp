/*
 * Lays out one to four member pictures as circles inside the widget and paints them. Pictures and
 * online flags collect in two lists with matching indexes; updateLayout() turns them into frames,
 * borders and z positions in the fixed slots, and paintEvent() draws from those slots. A newly
 * added picture therefore does not appear until updateLayout() runs.
 */
#include "Helpers/Views/UWGroupChatPicView.h"

#include "Platform/Bundle.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace {

// The product is rounded to float before flooring: 0.7f lies a little below 0.7, yet 0.7f * 50
// rounds to 35, where a double product would floor to 34.
qreal side(float factor, qreal width)
{
    return std::floor(factor * float(width));
}

}  // namespace

UWGroupChatPicView::UWGroupChatPicView(QWidget* parent)
    : QWidget(parent)
    , m_presenceImage(Bundle::image(QStringLiteral("presence_indicator_online.png")))
{
    setup();
}

void UWGroupChatPicView::setup()
{
    m_images.clear();
    m_presences.clear();
    m_borderColor = Qt::transparent;
    m_borderWidth = 0;
    m_shadowColor = QColor::fromRgbF(0.25f, 0.25f, 0.25f, 0.75f);
    m_shadowOffset = QSizeF(0, 0);
    m_shadowBlur = 2.0;
    m_totalEntries = 0;
    m_totalCount = 0;
}

void UWGroupChatPicView::addImage(const QImage& image, const QString& initials, bool onLineState)
{
    Q_UNUSED(initials);
    m_images.append(image);
    m_presences.append(onLineState);
}

void UWGroupChatPicView::addImageURL(const QUrl&, const QString&) {}

void UWGroupChatPicView::reset()
{
    m_totalEntries = 0;
    m_totalCount = 0;
    m_images.clear();
    m_presences.clear();
    resetLayers();
}

// Copies the current border width into the slots, so updateLayout() must call this before it
// adjusts single slots.
void UWGroupChatPicView::resetLayers()
{
    for (Slot& slot : m_slots) {
        slot.hidden = true;
        slot.borderWidth = m_borderWidth;
        slot.zPosition = 0;
        slot.presenceHidden = true;
    }
    update();
}

// The index must be below 4 and valid in both lists. The frame is stored first because
// updatePresenceLayout() derives the dot from it.
void UWGroupChatPicView::showSlot(int index, const QRectF& frame)
{
    Slot& slot = m_slots[size_t(index)];
    slot.frame = frame;
    slot.cornerRadius = frame.width() / 2;
    slot.image = m_images.at(index);
    slot.hidden = false;
    updatePresenceLayout(index);
    slot.presenceHidden = !m_presences.at(index);
}

// Places the dot at the lower right of the circle. For a 100 by 100 frame at the origin without a
// border, d is about 21.7 and x and y about 78.9, so the dot reaches slightly past the frame, to
// 100.6.
void UWGroupChatPicView::updatePresenceLayout(int index)
{
    Slot& slot = m_slots[size_t(index)];
    const qreal w = slot.frame.width();
    const qreal h = slot.frame.height();
    const qreal d = w * (0.5 - double(0.4f) * double(0.70710677f));
    const qreal x = slot.frame.center().x() + double(0.45f) * double(0.6427876f) * w - m_borderWidth;
    const qreal y = slot.frame.center().y() + double(0.45f) * double(0.6427876f) * h - m_borderWidth;
    slot.presenceFrame = QRectF(x, y, d, d);
}

// With no pictures the slots stay hidden; from the fifth on, pictures stay in the list but get no
// slot.
void UWGroupChatPicView::updateLayout()
{
    resetLayers();
    const qreal W = width();
    const qreal H = height();
    const int n = int(m_images.size());
    if (n == 1) {
        const qreal s = side(1.0f, W);
        showSlot(0, QRectF(0, 0, s, s));
    } else if (n == 2) {
        // In a 50 by 50 view both sides are 35, so the frames at (0, 15) and (15, 0) overlap by 20
        // each way. Slot 0 is raised with its dot to cover slot 1 there.
        const qreal s = side(0.7f, W);
        showSlot(0, QRectF(0, H - s, s, s));
        m_slots[0].borderWidth = m_borderWidth + 0.5;
        m_slots[0].zPosition = 1;
        m_slots[0].presenceZPosition = 1;
        showSlot(1, QRectF(W - s, 0, s, s));
        m_slots[1].borderWidth = m_borderWidth - 0.5;
    } else if (n == 3) {
        const qreal s = side(0.5f, W);
        // In a 50 by 50 view the sides are 25 and the rows start at 1.5 and 23.5, so the frames
        // overlap by 3 while the circles just miss each other.
        showSlot(0, QRectF((W - s) / 2, 1.5, s, s));
        showSlot(1, QRectF(0, H - s - 1.5, s, s));
        showSlot(2, QRectF(W - s, H - s - 1.5, s, s));
    } else if (n >= 4) {
        const qreal s = side(0.5f, W);
        showSlot(0, QRectF(0, 0, s, s));
        showSlot(1, QRectF(W - s, 0, s, s));
        showSlot(2, QRectF(0, H - s, s, s));
        showSlot(3, QRectF(W - s, H - s, s, s));
    }
    update();
}

void UWGroupChatPicView::addInitials(const QString& initials)
{
    if (initials.isEmpty())
        return;
    const float factor = m_totalCount == 0 ? 1.0f : m_totalCount == 1 ? 0.7f
                                                                      : 0.5f;
    const qreal canvas = side(factor, width());
    const qreal fontSize = canvas * (initials.size() == 1 ? 0.6 : 0.5);
    const QImage picture = imageFromText(initials, QSizeF(canvas, canvas), fontSize);
    if (!picture.isNull())
        m_images.append(picture);
}

QImage UWGroupChatPicView::imageFromText(const QString&, const QSizeF&, qreal) const
{
    return QImage();
}

QColor UWGroupChatPicView::randomColor()
{
    // Hue covers the whole circle; saturation and value stay between 0.5 and just under 1, which
    // keeps out greys and near-blacks.
    QRandomGenerator* random = QRandomGenerator::global();
    const int h = int(random->bounded(256));
    const int s = int(random->bounded(128));
    const int b = int(random->bounded(128));
    return QColor::fromHsvF(h / 256.0f, s / 256.0f + 0.5f, b / 256.0f + 0.5f, 1.0f);
}

void UWGroupChatPicView::paintEvent(QPaintEvent*)
{
    // Layers in their order (each slot, then its dot), the higher z position on top.
    struct Item {
        qreal z;
        int order;
        int slot;
        bool presence;
    };
    QList<Item> items;
    for (int i = 0; i < int(m_slots.size()); ++i) {
        items.append({m_slots[size_t(i)].zPosition, 2 * i, i, false});
        items.append({m_slots[size_t(i)].presenceZPosition, 2 * i + 1, i, true});
    }
    // The sort must be stable: at equal z a dot has to stay behind its own slot in the list, or
    // the picture would cover it.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z < b.z; });

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (const Item& item : items) {
        const Slot& slot = m_slots[size_t(item.slot)];
        if (item.presence) {
            if (!slot.hidden && !slot.presenceHidden && !m_presenceImage.isNull())
                painter.drawImage(slot.presenceFrame, m_presenceImage);
            continue;
        }
        if (slot.hidden)
            continue;
        QPainterPath shape;
        shape.addRoundedRect(slot.frame, slot.cornerRadius, slot.cornerRadius);
        painter.save();
        // The clip makes the circle. restore() lifts it again, so a dot may extend outside the
        // circle.
        painter.setClipPath(shape);
        painter.drawImage(slot.frame, slot.image);
        if (slot.borderWidth > 0 && m_borderColor.alpha() > 0) {
            // A pen is centred on its path, so moving it in by half its width keeps the stroke
            // inside the clip: width 2 on radius 25 is drawn at radius 24.
            const qreal inset = slot.borderWidth / 2;
            painter.setPen(QPen(m_borderColor, slot.borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(slot.frame.adjusted(inset, inset, -inset, -inset), slot.cornerRadius - inset,
                                    slot.cornerRadius - inset);
        }
        painter.restore();
    }
}
