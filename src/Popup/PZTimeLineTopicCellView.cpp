/*
 * Lays out an ordinary timeline row by hand instead of with a layout. framesFor() turns a row size
 * and the feed line's right margin into rectangles, and relayout() applies them whenever the size,
 * that margin or the badge text changes. The row holds no binder data beyond the id, which its
 * button signals carry.
 */
#include "Popup/PZTimeLineTopicCellView.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZBadgeImageView.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Platform/LocalizedString.h"

#include <QFont>
#include <QPalette>

namespace {

constexpr int kPictureSize = 44;
constexpr int kTextLeft = 66;
constexpr int kTimeWidth = 70;
constexpr int kButtonWidth = 64;

// Plain text makes a title with angle brackets show as typed. The delta counts in pixels and
// applies only if the parent's font has a pixel size; for a font set in points pixelSize() is -1
// and the size stays as it is.
QLabel* plainLabel(QWidget* parent, int pointDelta, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    QFont font = parent->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + pointDelta);
    label->setFont(font);
    return label;
}

}  // namespace

PZTimeLineTopicCellView::Frames PZTimeLineTopicCellView::framesFor(const QSize& size, int subTitleConstant)
{
    const int w = size.width();
    Frames f;
    f.picture = QRect(12, (size.height() - kPictureSize) / 2, kPictureSize, kPictureSize);
    f.timestamp = QRect(w - kTimeWidth - 10, 8, kTimeWidth, 18);
    f.title = QRect(kTextLeft, 8, f.timestamp.left() - 4 - kTextLeft, 18);
    f.subTitle = QRect(kTextLeft, 27, w - subTitleConstant - kTextLeft, 32);
    f.accept = QRect(w - kButtonWidth - 10, 27, kButtonWidth, 16);
    f.reject = QRect(w - kButtonWidth - 10, 45, kButtonWidth, 16);
    f.badgeTopRight = QPoint(f.picture.right() + 6, f.picture.top() - 4);
    return f;
}

PZTimeLineTopicCellView::PZTimeLineTopicCellView(QWidget* parent)
    : QWidget(parent)
{
    m_cover = new PZCoverImageView(this);
    m_groupPic = new UWGroupChatPicView(this);
    m_groupPic->hide();
    m_topic = plainLabel(this, 0, Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = m_topic->font();
    bold.setBold(true);
    m_topic->setFont(bold);
    m_timestamp = plainLabel(this, -2, Qt::AlignRight | Qt::AlignVCenter);
    m_timestamp->setStyleSheet(QStringLiteral("color: #8a8a8a"));
    m_subTopic = plainLabel(this, -1, Qt::AlignLeft | Qt::AlignTop);
    m_subTopic->setStyleSheet(QStringLiteral("color: #555555"));
    m_accept = new PZButton(localizedString(QStringLiteral("Accept")), this);
    m_reject = new PZButton(localizedString(QStringLiteral("Reject")), this);
    m_accept->setTextColor(ColorPlenzo::plenzoWhiteColor());
    QPalette palette = m_accept->palette();
    palette.setColor(QPalette::Button, ColorPlenzo::plenzoBlueColor());
    m_accept->setPalette(palette);
    m_accept->hide();
    m_reject->hide();
    m_badge = new PZBadgeImageView(this);
    m_badge->hide();
    // The id is read at the click, so a row given another binder reports the new one.
    connect(m_accept, &QAbstractButton::clicked, this, [this] { emit acceptClicked(m_boardId); });
    connect(m_reject, &QAbstractButton::clicked, this, [this] { emit rejectClicked(m_boardId); });
    // Qt holds back the resize event of a widget that is not yet shown, so the first layout is
    // done explicitly, after all children exist.
    resize(kRowWidth, kRowHeight);
    relayout();
}

void PZTimeLineTopicCellView::setSubTitleConstraint(int constant)
{
    m_subTitleConstant = constant;
    relayout();
}

void PZTimeLineTopicCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PZTimeLineTopicCellView::relayout()
{
    const Frames f = framesFor(size(), m_subTitleConstant);
    m_cover->setGeometry(f.picture);
    m_groupPic->setGeometry(f.picture);
    m_topic->setGeometry(f.title);
    m_timestamp->setGeometry(f.timestamp);
    m_subTopic->setGeometry(f.subTitle);
    m_accept->setGeometry(f.accept);
    m_reject->setGeometry(f.reject);
    const QSize badge = m_badge->sizeHint();
    // The badge is pinned by its right edge and grows to the left: with that edge at 61, a 20
    // pixel badge starts at 41 and a 30 pixel one at 31. Raising it keeps it above the pictures it
    // overlaps.
    m_badge->setGeometry(QRect(QPoint(f.badgeTopRight.x() - badge.width(), f.badgeTopRight.y()), badge));
    m_badge->raise();
}
