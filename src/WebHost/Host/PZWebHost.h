#pragma once
// The web host's side: the program started as a child to hold the web
// windows. Runs the real web client (loaded from its module) on the requests
// the program sends, reports the windows' events back, and asks to end once
// its last window and its last download have gone. The attachments the pages
// serve download here, in a transfer manager of the host's whose windows are
// the program's (PZWebHostTransferPresenter).
// A closed socket ends it too.
#include "Modules/PZWebClient.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Modules/PZWebSession.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class NotificationCenter;
class PZWebClientLoader;
class PZWebHostChannel;
class PZWebHostSearchForwarder;
class PZUploadRequestManager;
class PZWebHostTransferPresenter;

class PZWebHost : public QObject, public PZWebContentManagerDelegate, public PZWebContentWindowControllerActionsDelegate {
    Q_OBJECT
public:
    // `descriptor` is the inherited socket; `center` (not owned) is where the program's network reports are posted.
    PZWebHost(int descriptor, NotificationCenter* center);
    ~PZWebHost() override;

    // False when the socket cannot be used.
    bool isConnected() const;

    void webContentManagerDidEnterMeet(PZWebContentManager*) override;
    void webContentManagerDidLeaveMeet(PZWebContentManager*) override;
    void webContentManagerDidDidBecomeKey(PZWebContentManager*) override;
    // The host's own windows are never lost to it.
    void webContentManagerDidLoseWindows(PZWebContentManager*, const QList<PZWebClient::Window>&, const QStringList&) override {}
    void webContentWindowControllerClipFullScreen(PZWebContentWindowController*) override;
    void webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*) override;
    void webContentWindowControllerRecordScreen(PZWebContentWindowController*) override;
    void webContentWindowControllerUploadFile(PZWebContentWindowController*) override;

signals:
    // The host is done: the program let it go, or the socket closed.
    void finished();

private:
    void onMessage(const QByteArray& body);
    void send(const PZWebHostProtocol::ToProgram& message);
    // One for each message of the program's (PZWebHostProtocol::ToHost).
    void on(const PZWebHostProtocol::Session& m);
    void on(const PZWebHostProtocol::Quit& m);
    void on(const PZWebHostProtocol::CancelDownloads& m);
    void on(const PZWebHostProtocol::Network& m);
    void on(const PZWebHostProtocol::SessionChanged& m);
    void on(const PZWebHostProtocol::CloseAllWindow& m);
    void on(const PZWebHostProtocol::MinimizeAllWindow& m);
    void on(const PZWebHostProtocol::DeminiaturizeAllWindow& m);
    void on(const PZWebHostProtocol::ShowContentWindow& m);
    void on(const PZWebHostProtocol::ShowAndOrderFrontWindow& m);
    void on(const PZWebHostProtocol::OpenBoard& m);
    void on(const PZWebHostProtocol::OpenTimeline& m);
    void on(const PZWebHostProtocol::StartMeet& m);
    void on(const PZWebHostProtocol::JoinMeet& m);
    void on(const PZWebHostProtocol::StartMeetWithEmail& m);
    void on(const PZWebHostProtocol::StartChatWithEmail& m);
    void on(const PZWebHostProtocol::OpenToDo& m);
    void on(const PZWebHostProtocol::OpenPage& m);
    void on(const PZWebHostProtocol::OpenFeed& m);
    void on(const PZWebHostProtocol::OpenTeam& m);
    void on(const PZWebHostProtocol::Ping& m);
    void on(const PZWebHostProtocol::SearchMatched& m);
    void on(const PZWebHostProtocol::SearchBindersFound& m);
    void on(const PZWebHostProtocol::SearchInBinderFound& m);
    void on(const PZWebHostProtocol::DownloadCancel& m);
    // The client to act on: loaded for it unless `onOpenWindows`; null when there is none.
    PZWebClient* client(bool onOpenWindows);
    void act(bool onOpenWindows, const std::function<void(PZWebClient*)>& action);
    void report(const PZWebHostProtocol::ToProgram& message);
    // Tells the program the windows' state when it changed, and that the host is idle once no window is left.
    void checkState();
    // The names of the downloads running.
    QStringList runningDownloads() const;

    NotificationCenter* m_center;
    // Shows the downloads in the program's windows; outlives the manager that shows through it.
    std::unique_ptr<PZWebHostTransferPresenter> m_presenter;
    std::unique_ptr<PZUploadRequestManager> m_transfers;
    // Outlives the windows that search through it.
    std::unique_ptr<PZWebHostSearchForwarder> m_search;
    std::unique_ptr<PZWebClientLoader> m_loader;
    std::unique_ptr<PZWebHostChannel> m_channel;
    PZWebSession m_session;
    QString m_userId;
    QTimer m_stateTimer;
    quint64 m_received = 0;
    quint64 m_idleSaidAt = 0;
    bool m_idleSaid = false;
    bool m_opened = false;
    bool m_inMeet = false;
    bool m_stateSent = false;
    QStringList m_downloadsSent;
    QList<PZWebClient::Window> m_windowsSent;
};
