/*
 * Runs the web client in a process of its own, on orders read from a socket. Each message is
 * decoded, counted unless it is a ping, and given to the on() overload for its type; orders for
 * the client go through act(). checkState() compares windows, meeting and downloads with what was
 * last sent, reports the differences, and says Idle once nothing is left. A timer repeats it,
 * which also covers the handlers that do not call it.
 */
#include "WebHost/Host/PZWebHost.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientLoader.h"
#include "Platform/NotificationCenter.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Transfer/PZDownloadTask.h"
#include "Transfer/PZUploadRequestManager.h"
#include "WebHost/PZWebHostChannel.h"
#include "WebHost/Host/PZWebHostSearchForwarder.h"
#include "WebHost/Host/PZWebHostTransferPresenter.h"

#include <fcntl.h>
#include <sys/stat.h>

using PZWebHostProtocol::ToHost;
using PZWebHostProtocol::ToProgram;

namespace {
// How often the windows' state is looked at between messages (a window the user
// closes or hides says nothing to the host).
constexpr int kStateCheckMs = 250;
}  // namespace

// m_transfers takes the presenter's pointer, so m_presenter has to be declared before it in the
// class.
PZWebHost::PZWebHost(int descriptor, NotificationCenter* center)
    : m_center(center)
    , m_presenter(std::make_unique<PZWebHostTransferPresenter>([this](const ToProgram& message) { send(message); }))
    , m_transfers(std::make_unique<PZUploadRequestManager>(m_presenter.get()))
    , m_search(std::make_unique<PZWebHostSearchForwarder>([this](const ToProgram& message) { send(message); }))
    , m_loader(std::make_unique<PZWebClientLoader>(center))
{
    struct stat info = {};
    if (::fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        // Started by hand, not by the program.
        PZ_LOG_ERROR("the web host has no socket from the program");
        // Leaves no channel, delegates or timer behind: isConnected() stays false and send() drops
        // what it is given.
        return;
    }
    // The engine's helpers do not inherit it.
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    m_channel = std::make_unique<PZWebHostChannel>(descriptor);
    connect(m_channel.get(), &PZWebHostChannel::messageReceived, this, &PZWebHost::onMessage);
    connect(m_channel.get(), &PZWebHostChannel::closed, this, [this] {
        PZ_LOG("the program closed the web host's socket");
        emit finished();
    });
    m_loader->setDelegate(this);
    m_loader->setActionsDelegate(this);
    // Read at the moment the loader asks, so a Session message that comes later is seen without
    // setting this again.
    m_loader->setSession([this] { return m_session; });
    m_loader->setCurrentUserId([this] { return m_userId; });
    // The check at once tells the program of the download without waiting up to 250 ms for the
    // timer.
    m_loader->setDownloadHandler([this](PZDownloadTask* task) {
        m_transfers->addDownloadTask(task);
        checkState();
    });
    // The last transfer to go may be all that kept the host from being idle.
    connect(m_transfers.get(), &PZUploadRequestManager::taskRemoved, this, &PZWebHost::checkState);
    connect(&m_stateTimer, &QTimer::timeout, this, &PZWebHost::checkState);
    m_stateTimer.start(kStateCheckMs);
}

PZWebHost::~PZWebHost()
{
    // The order matters: no check may run during the teardown, the windows close while the
    // transfers still stand, and the channel goes last because the others send through it.
    m_stateTimer.stop();
    if (PZWebClient* web = m_loader->loaded())
        web->closeAllWindow();
    m_transfers.reset();
    m_loader.reset();
    m_channel.reset();
}

bool PZWebHost::isConnected() const
{
    return m_channel && m_channel->isOpen();
}

void PZWebHost::onMessage(const QByteArray& body)
{
    const std::optional<ToHost> message = PZWebHostProtocol::decodeToHost(body);
    if (!message) {
        PZ_LOG_ERROR("the program sent what is not a message; the web host ends");
        m_channel->close();
        emit finished();
        return;
    }
    // Not counted: the program's count of what it sent leaves pings out.
    if (!std::holds_alternative<PZWebHostProtocol::Ping>(*message))
        ++m_received;
    // The message is counted before its handler runs, so an Idle sent from inside the handler
    // already includes it.
    std::visit([this](const auto& m) { on(m); }, *message);
}

void PZWebHost::send(const ToProgram& message)
{
    if (m_channel)
        m_channel->send(PZWebHostProtocol::encode(message));
}

// With onOpenWindows, only a client already loaded is returned, and null is an ordinary answer.
// Without it the client is loaded on demand, and null is a failure that is logged. The search
// source is set on each call, as the client may have only just been made.
PZWebClient* PZWebHost::client(bool onOpenWindows)
{
    // What acts on windows already open does not load the client for nothing.
    PZWebClient* web = onOpenWindows ? m_loader->loaded() : m_loader->client();
    if (!web) {
        if (!onOpenWindows)
            PZ_LOG_ERROR("the web host has no web client: %@", m_loader->error());
        return nullptr;
    }
    // The windows' toolbar search goes to the program, which holds the session.
    web->setSearchSourceMaker(m_search.get());
    return web;
}

void PZWebHost::act(bool onOpenWindows, const std::function<void(PZWebClient*)>& action)
{
    if (PZWebClient* web = client(onOpenWindows))
        action(web);
    // Needed even when there was no client to act on: the message was counted, so Idle has to be
    // said again with the new count.
    checkState();
}

void PZWebHost::on(const PZWebHostProtocol::Session& m)
{
    // Only stored here. Windows already open are told by SessionChanged, which carries no data, so
    // the program has to send Session before it.
    m_session = PZWebSession{m.origin, m.cookie};
    m_userId = m.userId;
}

void PZWebHost::on(const PZWebHostProtocol::Quit&)
{
    emit finished();
}

void PZWebHost::on(const PZWebHostProtocol::CancelDownloads&)
{
    m_transfers->cancelAllTask();
    checkState();
}

void PZWebHost::on(const PZWebHostProtocol::Network& m)
{
    // Posted again inside this process for its own observers. The host's state stays as it is, and
    // the next timer tick reports the new count.
    if (m_center)
        m_center->postNotificationName(m.connected ? QStringLiteral("kNetworkConnectedNotification")
                                                   : QStringLiteral("kNetworkDisconnectedNotification"));
}

void PZWebHost::on(const PZWebHostProtocol::Ping&)
{
    // Needs no check of the state: a ping leaves the count as it was.
    send(PZWebHostProtocol::Pong{});
}

void PZWebHost::on(const PZWebHostProtocol::SessionChanged&)
{
    act(true, [](PZWebClient* web) { web->sessionChanged(); });
}

void PZWebHost::on(const PZWebHostProtocol::CloseAllWindow&)
{
    act(true, [](PZWebClient* web) { web->closeAllWindow(); });
}

void PZWebHost::on(const PZWebHostProtocol::MinimizeAllWindow&)
{
    // Answered once the windows are off the screen: the program's picture of it waits for that.
    PZWebClient* web = client(true);
    // Without a client there is nothing to minimise, and the answer goes at once so that the
    // program is not left waiting for it.
    if (web)
        web->minimizeAllWindow([this] { send(PZWebHostProtocol::WindowsMinimized{}); });
    else
        send(PZWebHostProtocol::WindowsMinimized{});
    checkState();
}

void PZWebHost::on(const PZWebHostProtocol::DeminiaturizeAllWindow&)
{
    act(true, [](PZWebClient* web) { web->deminiaturizeAllWindow(); });
}

void PZWebHost::on(const PZWebHostProtocol::ShowContentWindow&)
{
    act(false, [](PZWebClient* web) { web->showContentWindow(); });
}

void PZWebHost::on(const PZWebHostProtocol::ShowAndOrderFrontWindow&)
{
    act(false, [](PZWebClient* web) { web->showAndOrderFrontWindow(); });
}

void PZWebHost::on(const PZWebHostProtocol::OpenBoard& m)
{
    // The message is captured by reference, here and below, which holds because act() runs the
    // action before it returns. Storing the action for later would leave the reference dangling.
    act(false, [&m](PZWebClient* web) { web->openBoard(m.boardId); });
}

void PZWebHost::on(const PZWebHostProtocol::OpenTimeline&)
{
    act(false, [](PZWebClient* web) { web->openTimeline(); });
}

void PZWebHost::on(const PZWebHostProtocol::StartMeet&)
{
    act(false, [](PZWebClient* web) { web->startMeet(); });
}

void PZWebHost::on(const PZWebHostProtocol::JoinMeet& m)
{
    act(false, [&m](PZWebClient* web) { web->joinMeet(m.sessionKey); });
}

void PZWebHost::on(const PZWebHostProtocol::StartMeetWithEmail& m)
{
    // Takes the same path as a choice in the search results; no result view stands behind an order
    // from the program, hence the nullptr.
    act(false, [&m](PZWebClient* web) { web->searchActions()->globalSearchResultViewControllerStartMeetWithEmail(nullptr, m.email); });
}

void PZWebHost::on(const PZWebHostProtocol::StartChatWithEmail& m)
{
    act(false, [&m](PZWebClient* web) { web->searchActions()->globalSearchResultViewControllerStartChatWithEmail(nullptr, m.email); });
}

void PZWebHost::on(const PZWebHostProtocol::OpenToDo& m)
{
    act(false, [&m](PZWebClient* web) {
        web->searchActions()->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(nullptr, m.boardId, m.sequence);
    });
}

void PZWebHost::on(const PZWebHostProtocol::OpenPage& m)
{
    act(false, [&m](PZWebClient* web) {
        web->searchActions()->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(nullptr, m.boardId, m.sequence);
    });
}

void PZWebHost::on(const PZWebHostProtocol::OpenFeed& m)
{
    act(false, [&m](PZWebClient* web) {
        web->searchActions()->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(nullptr, m.boardId, m.sequence);
    });
}

void PZWebHost::on(const PZWebHostProtocol::OpenTeam& m)
{
    act(false, [&m](PZWebClient* web) { web->searchActions()->globalSearchResultViewControllerOpenTeamWithTeamId(nullptr, m.teamId); });
}

void PZWebHost::on(const PZWebHostProtocol::SearchMatched& m)
{
    // The three kinds of search answer go to the forwarder, which sent the questions. No window
    // changes by this, so the count is left to the timer.
    m_search->answer(m);
}

void PZWebHost::on(const PZWebHostProtocol::SearchBindersFound& m)
{
    m_search->answer(m);
}

void PZWebHost::on(const PZWebHostProtocol::SearchInBinderFound& m)
{
    m_search->answer(m);
}

void PZWebHost::on(const PZWebHostProtocol::DownloadCancel& m)
{
    // The id is the presenter's, as the program knows a download only by the number it was given.
    m_presenter->cancel(m.id);
    checkState();
}

void PZWebHost::report(const ToProgram& message)
{
    // The event goes out ahead of the state it causes: the program reads DidEnterMeet before the
    // State that follows from it.
    send(message);
    checkState();
}

// Sends only what differs from the last report, so it may be called as often as needed. The
// m_stateSent flag makes the first State go out even when nothing is open and no meeting runs.
void PZWebHost::checkState()
{
    const PZWebClient* web = m_loader->loaded();
    const bool opened = web && web->isOpened();
    const bool inMeet = web && web->isBingInMeet();
    if (!m_stateSent || opened != m_opened || inMeet != m_inMeet) {
        m_opened = opened;
        m_inMeet = inMeet;
        m_stateSent = true;
        send(PZWebHostProtocol::State{opened, inMeet});
    }
    // What the program tells the user if this process dies with them.
    const QList<PZWebClient::Window> windows = web ? web->windows() : QList<PZWebClient::Window>();
    // One changed title is enough to send the list again, and it goes whole, so the program can
    // replace what it had.
    if (windows != m_windowsSent) {
        m_windowsSent = windows;
        PZWebHostProtocol::Windows rows;
        for (const PZWebClient::Window& window : windows)
            rows.windows.append({window.title, window.boardId, window.inMeet});
        send(rows);
    }
    // The program counts them among its transfers: quitting or signing out asks first.
    const QStringList downloads = runningDownloads();
    // Compared by title and order, so a replaced download is noticed even when the number stays
    // the same.
    if (downloads != m_downloadsSent) {
        m_downloadsSent = downloads;
        send(PZWebHostProtocol::Downloads{qint32(downloads.size()), downloads});
    }
    // A download outlives its page: its window stays until the user closes it.
    if ((web && web->hasWindows()) || !m_transfers->taskArray().isEmpty()) {
        // Forgets the last Idle, so that a window opened and closed by the user leads to a new one
        // even when no message was read in between.
        m_idleSaid = false;
        return;
    }
    // Said again only once more has been read: the program lets the host go
    // only when the count matches what it sent.
    if (m_idleSaid && m_idleSaidAt == m_received)
        return;
    // After seven messages the host says Idle{7}. If the program has sent an eighth meanwhile, the
    // counts differ and the host stays; once that one is read and nothing is open, Idle{8}
    // follows.
    m_idleSaid = true;
    m_idleSaidAt = m_received;
    send(PZWebHostProtocol::Idle{m_received});
}

QStringList PZWebHost::runningDownloads() const
{
    // As the transfer manager counts: a failed download's window only waits to be closed.
    QStringList names;
    // A failed download is left out of the names but remains in taskArray(), so it still holds
    // back Idle until its window is closed.
    for (const PZBaseTask* task : m_transfers->taskArray())
        if (task && !(qobject_cast<const PZDownloadTask*>(task) && task->isFailed()))
            names << task->title();
    return names;
}

void PZWebHost::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    // The events below go through report(), so a change of state is sent right behind them and not
    // at the next tick.
    report(PZWebHostProtocol::DidEnterMeet{});
}

void PZWebHost::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    report(PZWebHostProtocol::DidLeaveMeet{});
}

void PZWebHost::webContentManagerDidDidBecomeKey(PZWebContentManager*)
{
    report(PZWebHostProtocol::DidBecomeKey{});
}

void PZWebHost::webContentWindowControllerClipFullScreen(PZWebContentWindowController*)
{
    // Only the wish is passed on: the program does the capture and is not told which window asked.
    report(PZWebHostProtocol::ClipFullScreen{});
}

void PZWebHost::webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*)
{
    report(PZWebHostProtocol::ClipRectangleScreen{});
}

void PZWebHost::webContentWindowControllerRecordScreen(PZWebContentWindowController*)
{
    report(PZWebHostProtocol::RecordScreen{});
}

void PZWebHost::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    report(PZWebHostProtocol::UploadFile{});
}
