#pragma once
// The ring window of one incoming meet, made for the meet's binder. It shows
// itself centred on the main screen, on every desktop and above the other
// windows, tells its delegate which button was pressed, and fades out when
// closed. Once its window has closed the controller deletes itself, so its
// owner only watches it (QPointer) and lets it go.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "MeetRing/PZMeetRingRequestViewControllerDelegate.h"
#include "MeetRing/PZMeetRingRequestWindowControllerDelegate.h"
#include "SDK/CUserBoard.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class PZMeetRingRequestViewController;
class PZMeetRingRequestWindow;
class QPropertyAnimation;
class Sound;

class PZMeetRingRequestWindowController : public QObject, public PZMeetRingRequestViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 250;

    // `callingSound` (not owned, may be null) is played when the panel is made.
    explicit PZMeetRingRequestWindowController(const CUserBoardPtr& board, Sound* callingSound = nullptr,
                                               QObject* parent = nullptr);
    ~PZMeetRingRequestWindowController() override;

    void setDelegate(PZMeetRingRequestWindowControllerDelegate* delegate) { m_delegate = delegate; }
    CUserBoardPtr board() const { return m_board; }
    QString sessionKey() const;
    PZMeetRingRequestWindow* window() const { return m_window.get(); }
    PZMeetRingRequestViewController* viewController() const { return m_viewController; }

    // Hidden: activates it and shows it; shown: fades it out and closes it.
    void showOrCloseWindow();
    // Fades out and closes a shown window; a hidden one is closed at once.
    void closeWindow();
    void showWindow();
    // Brings a shown window to the front again; a hidden one stays hidden.
    void orderFront();
    bool isClosing() const { return m_closing; }

    // Where the panel goes: centred on the screen whose frame is given.
    static QRect centredFrame(const QRect& screenFrame, const QSize& panel);

    // PZMeetRingRequestViewControllerDelegate
    void meetRingRequestViewControllerAcceptMeetBoard(PZMeetRingRequestViewController* controller,
                                                      const CUserBoardPtr& board) override;
    void meetRingRequestViewControllerDeclineMeetBoard(PZMeetRingRequestViewController* controller,
                                                       const CUserBoardPtr& board) override;

private:
    void finishClose();

    PZDelegatePointer<PZMeetRingRequestWindowControllerDelegate> m_delegate;
    CUserBoardPtr m_board;
    std::unique_ptr<PZMeetRingRequestWindow> m_window;
    PZMeetRingRequestViewController* m_viewController = nullptr;  // the window's content
    QPointer<QPropertyAnimation> m_fade;
    bool m_closing = false;
};
