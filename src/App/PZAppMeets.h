#pragma once
// The hub's meets: the one meet whose roster is followed, the rings still to
// come a second after the timeline reports a meet, the ring window shown and
// its calling sound. The followed roster and the ring window report to the
// delegates handed in, the hub, which hands their reports on here.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "MeetRing/PZMeetRingRequestWindowController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class LiveSessionModel;
class PZAppWebWindows;
class QTimer;
class Sound;
class UserMeetStatusDelegate;

class PZAppMeets {
public:
    // `web` is not owned and outlives this; through it meets are joined, and
    // no ring comes while its client is in a meet.
    PZAppMeets(UserMeetStatusDelegate* statusDelegate, PZMeetRingRequestWindowControllerDelegate* ringDelegate,
               PZAppWebWindows* web);
    ~PZAppMeets();
    PZAppMeets(const PZAppMeets&) = delete;
    PZAppMeets& operator=(const PZAppMeets&) = delete;

    static constexpr int kRingDelayMs = 1000;

    // Follows that meet's roster in place of the one followed.
    void follow(const QString& sessionKey);
    // The timeline reported a meet: it is followed, and rings kRingDelayMs later.
    void requestJoin(const CUserBoardPtr& board);
    // It is over: its ring, still to come or shown, goes.
    void unrequestJoin(const CUserBoardPtr& board);
    // Shows the ring of that meet, unless the user is in a meet already.
    void ring(const CUserBoardPtr& board);
    void closeRingWindowWithSessinKey(const QString& sessionKey);
    // Closes the ring of that meet first, signed in or not.
    void join(const QString& sessionKey);
    // The ring window's decline.
    void declined(PZMeetRingRequestWindowController* controller);
    void showRing();
    void orderRingFront();

    // The followed roster's reports of the user.
    void userEntered();
    void userLeft();
    void sessionEnded();

    // Signed out or going: no meet followed, no ring pending or shown.
    void drop();

    LiveSessionModel* liveSessionModel() const { return m_liveSessionModel.get(); }
    QString sessionKey() const { return m_sessionKey; }
    PZMeetRingRequestWindowController* ringWindowController() const { return m_ringWindowController; }
    bool isEnterMeetFromDevice() const { return m_isEnterMeetFromDevice; }
    // Binder ids whose ring is still to come.
    QStringList pendingRings() const;

private:
    void stopFollowing();
    void cancelPendingRing(const QString& boardId);
    void cancelPendingRings();
    void stopRingSound();

    PZDelegatePointer<UserMeetStatusDelegate> m_statusDelegate;
    PZDelegatePointer<PZMeetRingRequestWindowControllerDelegate> m_ringDelegate;
    PZAppWebWindows* m_web;
    std::unique_ptr<LiveSessionModel> m_liveSessionModel;
    QString m_sessionKey;
    // The calling sound of every ring, made with the first.
    std::unique_ptr<Sound> m_ringSound;
    QPointer<PZMeetRingRequestWindowController> m_ringWindowController;
    bool m_isEnterMeetFromDevice = false;
    struct PendingRing {
        CUserBoardPtr board;
        QTimer* timer;  // ours; deleteLater() when it goes
    };
    QList<PendingRing> m_pendingRings;
};
