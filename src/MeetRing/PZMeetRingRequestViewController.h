#pragma once
// The ring panel: the caller's picture with the pulsing rings, the caller's
// name, "Calling..." and the Accept and Dismiss buttons. The calling sound
// it is handed (the owner's one, shared by every ring so that one sound
// stream serves them all) starts, once, when the panel is made; a panel
// handed none is silent. Either button disables both and tells the delegate;
// the panel itself does nothing more.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "MeetRing/PZMeetRingRequestViewControllerDelegate.h"
#include "Platform/Sound.h"
#include "SDK/CUserBoard.h"

#include <QPointer>
#include <QWidget>

class PZAvatarImageView;
class PZMeetRingPulseView;
class PZMeetRingRequestView;
class QLabel;
class QPushButton;

class PZMeetRingRequestViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kViewWidth = 280;
    static constexpr int kViewHeight = 360;
    static constexpr int kAvatarSide = 100;

    PZMeetRingRequestViewController(const CUserBoardPtr& board, Sound* callingSound, QWidget* parent = nullptr);
    ~PZMeetRingRequestViewController() override;

    void setDelegate(PZMeetRingRequestViewControllerDelegate* delegate) { m_delegate = delegate; }
    CUserBoardPtr board() const { return m_board; }

    PZMeetRingRequestView* contentView = nullptr;
    PZMeetRingPulseView* refreshView = nullptr;
    PZAvatarImageView* avatarImageView = nullptr;
    QLabel* callerNameTextField = nullptr;
    QLabel* callStatusTextField = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* declineButton = nullptr;
    // The calling sound it started; null when it was handed none or it went.
    Sound* audioPlayer() const { return m_audioPlayer; }

    void acceptButtonClick();
    void declineButtonClick();

private:
    void awakeFromNib();

    PZDelegatePointer<PZMeetRingRequestViewControllerDelegate> m_delegate;
    CUserBoardPtr m_board;
    QPointer<Sound> m_audioPlayer;
};
