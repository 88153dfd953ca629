/*
 * Builds the ring panel at a fixed size, starts the calling sound, fills the fields from the
 * board's owner and passes the pressed button on to the delegate with the board. The widgets hang
 * under contentView, which hangs under the panel, so Qt deletes them with it. The delegate is set
 * after construction, and a press without one only disables the buttons.
 */
#include "MeetRing/PZMeetRingRequestViewController.h"

#include "Helpers/Categories/ButtonTextColor.h"
#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAvatarImageView.h"
#include "MeetRing/PZMeetRingPulseView.h"
#include "MeetRing/PZMeetRingRequestView.h"
#include "Platform/LocalizedString.h"
#include "SDK/CBoardUser.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kPulseSide = 200;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 32;

QLabel* makeField(QWidget* parent, const QRect& frame, int pixelSize)
{
    // The parent owns the label, so the returned pointer must not be deleted while the parent
    // lives.
    auto* label = new QLabel(parent);
    // Names come from other people: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(frame);
    QFont font = label->font();
    // The size is in pixels because the label's frame is fixed in the same units.
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorPlenzo::plenzoWhiteColor());
    label->setPalette(palette);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QRect& frame)
{
    auto* button = new QPushButton(parent);
    button->setGeometry(frame);
    // A flat button draws no raised background, so the panel's gradient shows behind its text.
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}  // namespace

PZMeetRingRequestViewController::PZMeetRingRequestViewController(const CUserBoardPtr& board, Sound* callingSound,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_board(board)
    , m_audioPlayer(callingSound)
{
    setFixedSize(kViewWidth, kViewHeight);
    // The sound starts with the panel and plays once, from its start even when
    // an earlier ring's is still playing; a missing file plays nothing.
    if (m_audioPlayer) {
        // The Sound is shared, so this loop count applies to its other users too. When play fails
        // the reason is logged and the panel is still built.
        m_audioPlayer->setLoops(1);
        if (!m_audioPlayer->play())
            PZ_LOG("no calling sound: %@", m_audioPlayer->unavailableReason());
    }

    contentView = new PZMeetRingRequestView(this);
    contentView->setGeometry(rect());
    refreshView = new PZMeetRingPulseView(kAvatarSide, contentView);
    // Centred at x = (280 - 200) / 2 = 40 and ending at y = 210, just above the name field at 218.
    refreshView->setGeometry((kViewWidth - kPulseSide) / 2, 10, kPulseSide, kPulseSide);
    avatarImageView = refreshView->avatarImageView();
    callerNameTextField = makeField(contentView, QRect(16, 218, kViewWidth - 32, 28), 18);
    callStatusTextField = makeField(contentView, QRect(16, 250, kViewWidth - 32, 22), 13);
    // The buttons start at y = 360 - 32 - 24 = 304. Accept covers x 24 to 134 and Dismiss 146 to
    // 256, which leaves a gap of 12.
    const int buttonTop = kViewHeight - kButtonHeight - 24;
    acceptButton = makeButton(contentView, QRect(24, buttonTop, kButtonWidth, kButtonHeight));
    declineButton = makeButton(contentView, QRect(kViewWidth - 24 - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight));
    connect(acceptButton, &QPushButton::clicked, this, &PZMeetRingRequestViewController::acceptButtonClick);
    connect(declineButton, &QPushButton::clicked, this, &PZMeetRingRequestViewController::declineButtonClick);
    // Must come last, since it writes to the widgets created above without checking them.
    awakeFromNib();
}

PZMeetRingRequestViewController::~PZMeetRingRequestViewController() = default;

void PZMeetRingRequestViewController::awakeFromNib()
{
    acceptButton->setEnabled(true);
    declineButton->setEnabled(true);
    // Without a board or an owner the panel still opens, with an empty picture URL and an empty
    // name.
    const CBoardUserPtr owner = m_board ? m_board->getBoardOwner() : nullptr;
    avatarImageView->setPhotoFromUrl(owner ? owner->getProfilePicture4x() : QUrl());
    callerNameTextField->setText(owner ? owner->getName() : QString());
    callStatusTextField->setText(localizedString(QStringLiteral("Calling...")));
    const QColor white = ColorPlenzo::plenzoWhiteColor();
    ButtonTextColor::setTextWithColorIsShadow(acceptButton, localizedString(QStringLiteral("Accept")), white, false);
    ButtonTextColor::setTextWithColorIsShadow(declineButton, localizedString(QStringLiteral("Dismiss")), white, false);
}

void PZMeetRingRequestViewController::acceptButtonClick()
{
    // Both buttons go off before the delegate is called, so a second click cannot send another
    // answer. Nothing in this class enables them again after construction.
    acceptButton->setEnabled(false);
    declineButton->setEnabled(false);
    if (auto* delegate = m_delegate.get())
        delegate->meetRingRequestViewControllerAcceptMeetBoard(this, m_board);
}

void PZMeetRingRequestViewController::declineButtonClick()
{
    // Same order as for accepting: disable first, then tell the delegate.
    acceptButton->setEnabled(false);
    declineButton->setEnabled(false);
    if (auto* delegate = m_delegate.get())
        delegate->meetRingRequestViewControllerDeclineMeetBoard(this, m_board);
}
