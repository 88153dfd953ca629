#pragma once
// The ring panel: the caller's picture with the pulsing rings, the caller's
// name, "Calling..." and the Accept and Dismiss buttons. The calling sound
// starts, once, when the panel is made. Either button disables both and tells
// the delegate; the panel itself does nothing more.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "MeetRing/PZMeetRingRequestViewControllerDelegate.h"
#include "SDK/CUserBoard.h"

#include <QWidget>

#include <memory>

class PZAvatarImageView;
class PZMeetRingPulseView;
class PZMeetRingRequestView;
class QLabel;
class QPushButton;
class Sound;

class PZMeetRingRequestViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kViewWidth = 280;
    static constexpr int kViewHeight = 360;
    static constexpr int kAvatarSide = 100;

    explicit PZMeetRingRequestViewController(const CUserBoardPtr& board, QWidget* parent = nullptr);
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
    // The calling sound, kept while the panel lives.
    Sound* audioPlayer() const { return m_audioPlayer.get(); }

    void acceptButtonClick();
    void declineButtonClick();

private:
    void awakeFromNib();

    PZDelegatePointer<PZMeetRingRequestViewControllerDelegate> m_delegate;
    CUserBoardPtr m_board;
    std::unique_ptr<Sound> m_audioPlayer;
};
