/*
 * Runs the web client on the program's messages and tells the program what becomes of its windows,
 * meets and downloads. onMessage first handles what needs no client, then turns the rest into
 * calls on the client. checkState compares the client and the transfer manager with what was last
 * sent and sends only the differences; it runs after those calls, after the client's events, when
 * downloads come or go, and on a timer. With no window or download left it sends idle with the
 * count of messages read. A quit message and a closed socket both emit finished.
 */
#include "WebHost/PZWebHost.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientLoader.h"
#include "Platform/NotificationCenter.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Transfer/PZDownloadTask.h"
#include "Transfer/PZUploadRequestManager.h"
#include "WebHost/PZWebHostChannel.h"
#include "WebHost/PZWebHostSearchForwarder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// How often the windows' state is looked at between messages (a window the user
// closes or hides says nothing to the host).
constexpr int kStateCheckMs = 250;
}  // namespace

PZWebHost::PZWebHost(int descriptor, NotificationCenter* center)
    : m_center(center)
    , m_transfers(std::make_unique<PZUploadRequestManager>())
    , m_search(std::make_unique<PZWebHostSearchForwarder>([this](const QString& name, const QVariantList& args) {
        if (m_channel)
            m_channel->send(name, args);
    }))
    , m_loader(std::make_unique<PZWebClientLoader>(center))
{
    struct stat info = {};
    if (::fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        // Started by hand, not by the program.
        PZ_LOG_ERROR("the web host has no socket from the program");
        // m_channel stays null and neither the timer nor the delegates are set up. checkState
        // sends without testing the channel, so it must not run on such a host.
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
    // Given as functions, so the loader reads what the latest session message stored; until one
    // arrives both values are empty.
    m_loader->setSession([this] { return m_session; });
    m_loader->setCurrentUserId([this] { return m_userId; });
    m_loader->setDownloadHandler([this](PZDownloadTask* task) {
        m_transfers->addDownloadTask(task);
        checkState();
    });
    connect(m_transfers.get(), &PZUploadRequestManager::taskRemoved, this, &PZWebHost::checkState);
    connect(&m_stateTimer, &QTimer::timeout, this, &PZWebHost::checkState);
    m_stateTimer.start(kStateCheckMs);
}

PZWebHost::~PZWebHost()
{
    // The timer stops first so that no check runs on half-destroyed members. The windows close
    // while the transfers, the loader and the channel still exist, and the channel goes last
    // because report sends through it untested.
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

void PZWebHost::onMessage(const PZWebHostMessage::Message& message)
{
    const QString& name = message.name;
    const QVariantList& args = message.args;
    if (name == QLatin1String("ping")) {
        // Not counted: the program's count of what it sent leaves pings out.
        m_channel->send(QStringLiteral("pong"));
        return;
    }
    // Search answers and unknown messages count too. After session, ping and openBoard this is 2,
    // and that is the number idle carries.
    ++m_received;
    if (name == QLatin1String("session")) {
        // value() yields an empty variant past the end of the list, so a message with too few
        // arguments gives an empty address, token or user id.
        m_session = PZWebSession{args.value(0).toUrl(), args.value(1).toByteArray()};
        m_userId = args.value(2).toString();
        return;
    }
    if (m_search->take(message))
        return;
    if (name == QLatin1String("quit")) {
        emit finished();
        return;
    }
    if (name == QLatin1String("cancelDownloads")) {
        m_transfers->cancelAllTask();
        checkState();
        return;
    }
    if (name == QLatin1String("network")) {
        if (m_center)
            m_center->postNotificationName(args.value(0).toBool() ? QStringLiteral("kNetworkConnectedNotification")
                                                                  : QStringLiteral("kNetworkDisconnectedNotification"));
        return;
    }
    // What acts on windows already open does not load the client for nothing.
    const bool onOpenWindows = name == QLatin1String("sessionChanged") || name == QLatin1String("closeAllWindow")
        || name == QLatin1String("minimizeAllWindow") || name == QLatin1String("deminiaturizeAllWindow");
    PZWebClient* web = onOpenWindows ? m_loader->loaded() : m_loader->client();
    if (!web) {
        if (!onOpenWindows)
            PZ_LOG_ERROR("the web host has no web client: %@", m_loader->error());
        // The message was counted, so idle must be said again with the new count even though
        // nothing was done.
        checkState();
        return;
    }
    // The windows' toolbar search goes to the program, which holds the session.
    web->setSearchForwarder(m_search.get());
    PZGlobalSearchResultViewControllerActionDelegate* search = web->searchActions();
    if (name == QLatin1String("sessionChanged"))
        web->sessionChanged();
    else if (name == QLatin1String("closeAllWindow"))
        web->closeAllWindow();
    else if (name == QLatin1String("minimizeAllWindow"))
        web->minimizeAllWindow();
    else if (name == QLatin1String("deminiaturizeAllWindow"))
        web->deminiaturizeAllWindow();
    else if (name == QLatin1String("showContentWindow"))
        web->showContentWindow();
    else if (name == QLatin1String("showAndOrderFrontWindow"))
        web->showAndOrderFrontWindow();
    else if (name == QLatin1String("openBoard"))
        web->openBoard(args.value(0).toString());
    else if (name == QLatin1String("openTimeline"))
        web->openTimeline();
    else if (name == QLatin1String("startMeet"))
        web->startMeet();
    else if (name == QLatin1String("joinMeet"))
        web->joinMeet(args.value(0).toString());
    else if (name == QLatin1String("startMeetWithEmail"))
        search->globalSearchResultViewControllerStartMeetWithEmail(nullptr, args.value(0).toString());
    else if (name == QLatin1String("startChatWithEmail"))
        search->globalSearchResultViewControllerStartChatWithEmail(nullptr, args.value(0).toString());
    else if (name == QLatin1String("openToDo"))
        search->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(nullptr, args.value(0).toString(),
                                                                                   args.value(1).toLongLong());
    else if (name == QLatin1String("openPage"))
        search->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(nullptr, args.value(0).toString(),
                                                                                   args.value(1).toLongLong());
    else if (name == QLatin1String("openFeed"))
        search->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(nullptr, args.value(0).toString(),
                                                                                   args.value(1).toLongLong());
    else if (name == QLatin1String("openTeam"))
        search->globalSearchResultViewControllerOpenTeamWithTeamId(nullptr, args.value(0).toString());
    else
        PZ_LOG_ERROR("the program sent an unknown message: %@", name);
    checkState();
}

void PZWebHost::report(const QString& name)
{
    // The event goes out before the state, so the program reads what happened before the change it
    // caused.
    m_channel->send(name);
    checkState();
}

void PZWebHost::checkState()
{
    // Asks for the loaded client only; a check must not load one.
    const PZWebClient* web = m_loader->loaded();
    const bool opened = web && web->isOpened();
    const bool inMeet = web && web->isBingInMeet();
    // m_stateSent makes the first check send even when both flags are false, as they start.
    if (!m_stateSent || opened != m_opened || inMeet != m_inMeet) {
        m_opened = opened;
        m_inMeet = inMeet;
        m_stateSent = true;
        m_channel->send(QStringLiteral("state"), {opened, inMeet});
    }
    // What the program tells the user if this process dies with them.
    const QList<PZWebClient::Window> windows = web ? web->windows() : QList<PZWebClient::Window>();
    // The remembered list starts empty, so nothing is sent before the first window, and an empty
    // list is sent once the last has gone.
    if (windows != m_windowsSent) {
        m_windowsSent = windows;
        QVariantList rows;
        for (const PZWebClient::Window& window : windows)
            rows << QVariant(QVariantList{window.title, window.boardId, window.inMeet});
        // The extra QVariant keeps the rows together as one argument; without it the list of rows
        // could be taken for the argument list itself.
        m_channel->send(QStringLiteral("windows"), {QVariant(rows)});
    }
    // The program counts them among its transfers: quitting or signing out asks first.
    const QStringList downloads = runningDownloads();
    if (downloads != m_downloadsSent) {
        m_downloadsSent = downloads;
        m_channel->send(QStringLiteral("downloads"), {int(downloads.size()), downloads});
    }
    // A download outlives its page: its window stays until the user closes it.
    if ((web && web->hasWindows()) || !m_transfers->taskArray().isEmpty()) {
        // Lets idle be said again when the last window goes, even if no message was read in
        // between.
        m_idleSaid = false;
        return;
    }
    // Said again only once more has been read: the program lets the host go
    // only when the count matches what it sent.
    if (m_idleSaid && m_idleSaidAt == m_received)
        return;
    // If idle went out with 4 while a fifth message was on its way, reading that one makes
    // m_received 5, and the next check with nothing open sends idle with 5.
    m_idleSaid = true;
    m_idleSaidAt = m_received;
    m_channel->send(QStringLiteral("idle"), {m_received});
}

QStringList PZWebHost::runningDownloads() const
{
    // As the transfer manager counts: a failed download's window only waits to be closed.
    QStringList names;
    // A failed download is left out here but still stands in taskArray, so a host with nothing
    // else reports no downloads and yet does not say idle.
    for (const PZBaseTask* task : m_transfers->taskArray())
        if (task && !(qobject_cast<const PZDownloadTask*>(task) && task->isFailed()))
            names << task->title();
    return names;
}

void PZWebHost::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    report(QStringLiteral("didEnterMeet"));
}

void PZWebHost::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    // If the client still says it is in the meet at this moment, a later check by the timer sends
    // the change.
    report(QStringLiteral("didLeaveMeet"));
}

void PZWebHost::webContentManagerDidDidBecomeKey(PZWebContentManager*)
{
    report(QStringLiteral("didBecomeKey"));
}

// The host does none of this itself: this request and the three below only pass a name to the
// program, without saying which window asked.
void PZWebHost::webContentWindowControllerClipFullScreen(PZWebContentWindowController*)
{
    report(QStringLiteral("clipFullScreen"));
}

void PZWebHost::webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*)
{
    report(QStringLiteral("clipRectangleScreen"));
}

void PZWebHost::webContentWindowControllerRecordScreen(PZWebContentWindowController*)
{
    report(QStringLiteral("recordScreen"));
}

void PZWebHost::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    report(QStringLiteral("uploadFile"));
}
