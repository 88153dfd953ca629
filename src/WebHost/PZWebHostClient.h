#pragma once
// The web client as the program holds it when the web windows live in a
// child process: the same executable started as the web host, which loads
// the web client's module and runs the real windows. The requests, the
// session and the windows' reports cross a socket pair the child inherits.
// The host ends with its last window, and with it the web engine and its
// helpers; the next request that needs a window starts a new one.
//
// A host that breaks costs only its windows: one that dies, stops answering
// pings or sends what is no message is ended, its part folders are removed,
// and the hub tells the user what went and offers to open it again
// (webContentManagerDidLoseWindows, PZWebClientLostWindows).
// One stack of transfers: the host's downloads run there, in a transfer
// manager whose presenter (PZWebHostTransferPresenter) reports them here; each
// is a PZWebHostDownload in the program's own manager, so its window stands in
// the one stack and counts when quitting or signing out asks first, and its
// Cancel goes back to the host.
// Search answered by the session: the host has none, so its toolbar search's
// sources (PZWebHostSearchForwarder) ask here, where PZWebHostSearchAnswerer
// asks the program's own search source and answers every match in bounded
// messages, the pictures as small PNGs read only from the SDK's picture cache.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Modules/PZWebClient.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class NotificationCenter;
class PZWebHostChannel;
class PZWebHostDownload;
class PZWebHostSearchAnswerer;
class QProcess;

class PZWebHostClient : public QObject, public PZWebClient, public PZGlobalSearchResultViewControllerActionDelegate {
    Q_OBJECT
public:
    // `program` is started with `hostArguments()`; `center` (not owned) gives the network reports the windows hear;
    // `pictureFolder` where the SDK keeps the service's pictures, the only ones the host's search is sent.
    PZWebHostClient(QString program, NotificationCenter* center, std::function<QString()> pictureFolder);
    ~PZWebHostClient() override;

    // What makes the program a web host.
    static QStringList hostArguments();
    // The descriptor a web host finds its socket on.
    static constexpr int kHostDescriptor = 3;

    // The running host's process id, else 0.
    qint64 hostProcessId() const;
    // A host that answers nothing for this long is taken for hung, and ended.
    static constexpr int kAnswerTimeoutMs = 20000;
    void setAnswerTimeout(int ms);

    void setDelegate(PZWebContentManagerDelegate* delegate) override { m_delegate = delegate; }
    void setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate) override { m_actionsDelegate = delegate; }
    void setCurrentUserId(std::function<QString()> userId) override { m_userId = std::move(userId); }
    // The host's downloads run there; each is handed over as the task that
    // stands for it here (PZWebHostDownload), its window among this process's transfers.
    void setDownloadHandler(std::function<void(PZDownloadTask* task)> handler) override { m_downloadHandler = std::move(handler); }
    void setSession(std::function<PZWebSession()> session) override { m_session = std::move(session); }
    void sessionChanged() override;
    // The program searches in its own session, and answers the host's windows from it.
    void setSearchSourceMaker(PZGlobalSearchSourceMaker*) override {}

    bool isOpened() const override { return m_opened; }
    bool isBingInMeet() const override { return m_inMeet; }
    // As the host last reported; none once it has gone.
    QList<Window> windows() const override { return m_windows; }
    bool hasWindows() const override { return m_host != nullptr; }
    // As the host last reported, unless they are handed over; none once it has gone.
    int runningDownloads() const override { return m_downloadHandler ? 0 : m_downloads; }
    void cancelDownloads() override;
    void showContentWindow() override;
    void showAndOrderFrontWindow() override;
    void closeAllWindow() override;
    // `minimized` once the host says its windows are off the screen, it has gone, or kMinimizedWaitMs has passed.
    void minimizeAllWindow(std::function<void()> minimized = {}) override;
    static constexpr int kMinimizedWaitMs = 2000;
    void deminiaturizeAllWindow() override;

    void openBoard(const QString& boardId) override;
    void openTimeline() override;
    void startMeet() override;
    void joinMeet(const QString& sessionKey) override;
    PZGlobalSearchResultViewControllerActionDelegate* searchActions() override { return this; }

    // PZGlobalSearchResultViewControllerActionDelegate
    void globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email) override;
    void globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email) override;
    void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override;
    void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override;
    void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override;
    void globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId) override;

signals:
    // A host ended: `expected` when it ended with its last window; else it
    // died, hung or sent what is not a message, and was ended.
    void hostEnded(bool expected);

private:
    struct Host;
    // Starts a host when none runs; false when it cannot be started.
    bool ensureHost();
    // To the running host, if any.
    void send(const PZWebHostProtocol::ToHost& message);
    // Starts a host if needed, then sends.
    void request(const PZWebHostProtocol::ToHost& message);
    void sendSession();
    void onMessage(const QByteArray& body);
    // One for each message of the host's (PZWebHostProtocol::ToProgram).
    void on(const PZWebHostProtocol::State& m);
    void on(const PZWebHostProtocol::Downloads& m);
    void on(const PZWebHostProtocol::Windows& m);
    void on(const PZWebHostProtocol::Idle& m);
    void on(const PZWebHostProtocol::Pong& m);
    void on(const PZWebHostProtocol::DidEnterMeet& m);
    void on(const PZWebHostProtocol::DidLeaveMeet& m);
    void on(const PZWebHostProtocol::DidBecomeKey& m);
    void on(const PZWebHostProtocol::ClipFullScreen& m);
    void on(const PZWebHostProtocol::ClipRectangleScreen& m);
    void on(const PZWebHostProtocol::RecordScreen& m);
    void on(const PZWebHostProtocol::UploadFile& m);
    void on(const PZWebHostProtocol::SearchMatch& m);
    void on(const PZWebHostProtocol::SearchBinders& m);
    void on(const PZWebHostProtocol::SearchInBinder& m);
    void on(const PZWebHostProtocol::DownloadState& m);
    void on(const PZWebHostProtocol::DownloadEnded& m);
    void on(const PZWebHostProtocol::WindowsMinimized& m);
    // Calls the oldest minimise's wait, unless its time ran out.
    void tellMinimized();
    void onHostGone(bool expected);
    // Asks the host for a sign of life; none in time ends it.
    void checkAlive();

    QString m_program;
    NotificationCenter* m_center;
    PZDelegatePointer<PZWebContentManagerDelegate> m_delegate;
    PZDelegatePointer<PZWebContentWindowControllerActionsDelegate> m_actionsDelegate;
    std::function<QString()> m_userId;
    std::function<PZWebSession()> m_session;
    std::unique_ptr<Host> m_host;
    // Answers the host's windows' toolbar search.
    std::unique_ptr<PZWebHostSearchAnswerer> m_search;
    // A host let go that has not ended yet.
    QPointer<QProcess> m_leaving;
    bool m_opened = false;
    bool m_inMeet = false;
    int m_downloads = 0;
    QList<Window> m_windows;
    std::function<void(PZDownloadTask*)> m_downloadHandler;
    // The running host's downloads as this process holds them, by the host's numbers.
    QHash<qint64, QPointer<PZWebHostDownload>> m_hostDownloads;
    QStringList m_downloadNames;
    struct MinimizeWait;
    // One for each MinimizeAllWindow sent, oldest first: the host answers each in turn.
    QList<std::shared_ptr<MinimizeWait>> m_minimizing;
    QTimer m_alive;
    int m_answerTimeoutMs = kAnswerTimeoutMs;
};
