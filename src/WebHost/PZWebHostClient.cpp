#include "WebHost/PZWebHostClient.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientPartFolders.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "WebHost/PZWebHostChannel.h"
#include "WebHost/PZWebHostDownload.h"
#include "WebHost/PZWebHostSearchAnswerer.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// More than a host could be running; a count above it is the host's fault.
constexpr int kMaxDownloads = 10000;
// What the host names its windows and downloads with is kept within these.
constexpr int kMaxNamed = 100;
constexpr int kMaxNameLength = 500;

}  // namespace

using PZWebHostProtocol::ToHost;
using PZWebHostProtocol::ToProgram;

struct PZWebHostClient::MinimizeWait {
    // Emptied once called.
    std::function<void()> then;
};

struct PZWebHostClient::Host {
    std::unique_ptr<QProcess> process;
    std::unique_ptr<PZWebHostChannel> channel;
    // Messages sent; the host's "idle" counts those it has read.
    quint64 sent = 0;
    // The channel's count of frames read at the last look.
    quint64 framesSeen = 0;
    // A ping is out that nothing has come after.
    bool pinged = false;
    // How long this program has run since that ping, its stops left out.
    qint64 waited = 0;
    // Since the last look.
    QElapsedTimer sinceLook;
};

PZWebHostClient::PZWebHostClient(QString program, NotificationCenter* center, std::function<QString()> pictureFolder)
    : m_program(std::move(program))
    , m_center(center)
    , m_search(std::make_unique<PZWebHostSearchAnswerer>([this](const ToHost& message) { send(message); }, std::move(pictureFolder)))
{
    if (m_center) {
        m_center->addObserver(this, QStringLiteral("kNetworkDisconnectedNotification"),
                              [this](const Notification&) { send(PZWebHostProtocol::Network{false}); });
        m_center->addObserver(this, QStringLiteral("kNetworkConnectedNotification"),
                              [this](const Notification&) { send(PZWebHostProtocol::Network{true}); });
    }
    connect(&m_alive, &QTimer::timeout, this, &PZWebHostClient::checkAlive);
}

PZWebHostClient::~PZWebHostClient()
{
    if (m_center)
        m_center->removeObserver(this);
    if (!m_host)
        return;
    std::unique_ptr<Host> host = std::move(m_host);
    host->channel->disconnect(this);
    host->process->disconnect(this);
    host->channel->send(PZWebHostProtocol::encode(ToHost(PZWebHostProtocol::Quit{})));
    host->channel->flush(1000);
    if (!host->process->waitForFinished(3000))
        host->process->kill();
    host->process->waitForFinished(1000);
    PZWebHostChannel::discard(std::move(host->channel));
}

QStringList PZWebHostClient::hostArguments()
{
    return {QStringLiteral("--web-host")};
}

qint64 PZWebHostClient::hostProcessId() const
{
    return m_host ? m_host->process->processId() : 0;
}

void PZWebHostClient::setAnswerTimeout(int ms)
{
    m_answerTimeoutMs = std::max(ms, 100);
    if (m_alive.isActive())
        m_alive.start(m_answerTimeoutMs / 4);
}

void PZWebHostClient::checkAlive()
{
    if (!m_host) {
        m_alive.stop();
        return;
    }
    // What has come counts before anything is judged: after a stop of this
    // program the answer may be waiting unread.
    m_host->channel->readWaiting();
    const int interval = m_answerTimeoutMs / 4;
    // A look that came late (this program was stopped, or its thread busy)
    // counts as one interval: only time this program was reading counts.
    const qint64 sinceLook = std::min<qint64>(m_host->sinceLook.restart(), interval);
    const quint64 frames = m_host->channel->framesRead();
    if (frames != m_host->framesSeen) {
        m_host->framesSeen = frames;
        m_host->pinged = false;
        return;
    }
    if (!m_host->pinged) {
        m_host->pinged = true;
        m_host->waited = 0;
        send(PZWebHostProtocol::Ping{});
        return;
    }
    m_host->waited += sinceLook;
    if (m_host->waited >= m_answerTimeoutMs) {
        PZ_LOG_ERROR("the web host has not answered for %lld ms; it is ended", qlonglong(m_host->waited));
        onHostGone(false);
    }
}

bool PZWebHostClient::ensureHost()
{
    if (m_host)
        return true;
    // Two hosts never share the web profile's folder: the one let go ends first.
    if (m_leaving && m_leaving->state() != QProcess::NotRunning && !m_leaving->waitForFinished(5000))
        PZ_LOG_ERROR("the web host let go has not ended; a new one starts beside it");
    int ends[2] = {-1, -1};
    // Both ends close on exec: only the host gets its end, as the descriptor it looks for.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        PZ_LOG_ERROR("the web host cannot be started: no socket pair");
        return false;
    }
    const int theirs = ends[1];
    auto host = std::make_unique<Host>();
    host->process = std::make_unique<QProcess>();
    host->process->setProgram(m_program);
    host->process->setArguments(hostArguments());
    host->process->setProcessChannelMode(QProcess::ForwardedChannels);
    host->process->setInputChannelMode(QProcess::ForwardedInputChannel);
    host->process->setChildProcessModifier([theirs] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        if (theirs == kHostDescriptor)
            ::fcntl(theirs, F_SETFD, 0);
        else
            ::dup2(theirs, kHostDescriptor);
        // The host goes with the program, however the program ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    host->process->start();
    ::close(theirs);
    if (!host->process->waitForStarted(10000)) {
        PZ_LOG_ERROR("the web host cannot be started: %@", host->process->errorString());
        ::close(ends[0]);
        return false;
    }
    host->channel = std::make_unique<PZWebHostChannel>(ends[0]);
    if (!host->channel->isOpen()) {
        host->process->kill();
        host->process->waitForFinished(1000);
        return false;
    }
    PZ_LOG("the web host started: pid %lld", qlonglong(host->process->processId()));
    connect(host->channel.get(), &PZWebHostChannel::messageReceived, this, &PZWebHostClient::onMessage);
    connect(host->channel.get(), &PZWebHostChannel::closed, this, [this] { onHostGone(false); });
    connect(host->process.get(), &QProcess::finished, this, [this] {
        // What it reported before it went counts (a meet it entered ends with it).
        if (m_host)
            m_host->channel->drain();
        onHostGone(false);
    });
    host->sinceLook.start();
    m_host = std::move(host);
    m_alive.start(m_answerTimeoutMs / 4);
    sendSession();
    return true;
}

void PZWebHostClient::send(const ToHost& message)
{
    if (!m_host)
        return;
    m_host->channel->send(PZWebHostProtocol::encode(message));
    // Not counted: the host leaves pings out of its count too.
    if (!std::holds_alternative<PZWebHostProtocol::Ping>(message))
        ++m_host->sent;
}

void PZWebHostClient::request(const ToHost& message)
{
    if (ensureHost())
        send(message);
}

void PZWebHostClient::sendSession()
{
    // The ticket crosses only this socket; nothing here logs it.
    const PZWebSession session = m_session ? m_session() : PZWebSession{};
    send(PZWebHostProtocol::Session{session.origin, session.cookie, m_userId ? m_userId() : QString()});
}

void PZWebHostClient::sessionChanged()
{
    m_search->sessionChanged();
    if (!m_host)
        return;
    sendSession();
    send(PZWebHostProtocol::SessionChanged{});
}

void PZWebHostClient::showContentWindow()
{
    request(PZWebHostProtocol::ShowContentWindow{});
}

void PZWebHostClient::showAndOrderFrontWindow()
{
    request(PZWebHostProtocol::ShowAndOrderFrontWindow{});
}

// Without a host there is no window to act on.

void PZWebHostClient::closeAllWindow()
{
    send(PZWebHostProtocol::CloseAllWindow{});
}

void PZWebHostClient::cancelDownloads()
{
    send(PZWebHostProtocol::CancelDownloads{});
}

void PZWebHostClient::minimizeAllWindow(std::function<void()> minimized)
{
    if (!m_host) {
        if (minimized)
            QTimer::singleShot(0, this, std::move(minimized));
        return;
    }
    send(PZWebHostProtocol::MinimizeAllWindow{});
    auto wait = std::make_shared<MinimizeWait>();
    wait->then = std::move(minimized);
    m_minimizing.append(wait);
    if (!wait->then)
        return;
    // A host that is slow to answer holds the picture no longer than this.
    std::weak_ptr<MinimizeWait> waiting = wait;
    QTimer::singleShot(kMinimizedWaitMs, this, [waiting] {
        if (const std::shared_ptr<MinimizeWait> late = waiting.lock())
            if (const std::function<void()> then = std::exchange(late->then, {}))
                then();
    });
}

void PZWebHostClient::tellMinimized()
{
    if (m_minimizing.isEmpty())
        return;
    const std::function<void()> then = std::exchange(m_minimizing.takeFirst()->then, {});
    if (then)
        then();
}

void PZWebHostClient::deminiaturizeAllWindow()
{
    send(PZWebHostProtocol::DeminiaturizeAllWindow{});
}

void PZWebHostClient::openBoard(const QString& boardId)
{
    request(PZWebHostProtocol::OpenBoard{boardId});
}

void PZWebHostClient::openTimeline()
{
    request(PZWebHostProtocol::OpenTimeline{});
}

void PZWebHostClient::startMeet()
{
    request(PZWebHostProtocol::StartMeet{});
}

void PZWebHostClient::joinMeet(const QString& sessionKey)
{
    request(PZWebHostProtocol::JoinMeet{sessionKey});
}

void PZWebHostClient::globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email)
{
    request(PZWebHostProtocol::StartMeetWithEmail{email});
}

void PZWebHostClient::globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email)
{
    request(PZWebHostProtocol::StartChatWithEmail{email});
}

void PZWebHostClient::globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                                         const QString& boardId,
                                                                                         qint64 sequence)
{
    request(PZWebHostProtocol::OpenToDo{boardId, sequence});
}

void PZWebHostClient::globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                                         const QString& boardId,
                                                                                         qint64 sequence)
{
    request(PZWebHostProtocol::OpenPage{boardId, sequence});
}

void PZWebHostClient::globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                                         const QString& boardId,
                                                                                         qint64 sequence)
{
    request(PZWebHostProtocol::OpenFeed{boardId, sequence});
}

void PZWebHostClient::globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId)
{
    request(PZWebHostProtocol::OpenTeam{teamId});
}

void PZWebHostClient::onMessage(const QByteArray& body)
{
    const std::optional<ToProgram> message = PZWebHostProtocol::decodeToProgram(body);
    if (!message) {
        PZ_LOG_ERROR("the web host sent what is not a message; it is ended");
        onHostGone(false);
        return;
    }
    std::visit([this](const auto& m) { on(m); }, *message);
}

void PZWebHostClient::on(const PZWebHostProtocol::Pong&)
{
    // Alive; nothing more.
}

void PZWebHostClient::on(const PZWebHostProtocol::Windows& m)
{
    QList<Window> windows;
    for (qsizetype i = 0; i < m.windows.size() && i < kMaxNamed; ++i) {
        const PZWebHostProtocol::WindowRow& row = m.windows.at(i);
        windows << Window{row.title.left(kMaxNameLength), row.boardId.left(kMaxNameLength), row.inMeet};
    }
    m_windows = windows;
}

void PZWebHostClient::on(const PZWebHostProtocol::State& m)
{
    m_opened = m.opened;
    m_inMeet = m.inMeet;
}

void PZWebHostClient::on(const PZWebHostProtocol::Downloads& m)
{
    const int downloads = std::clamp(int(m.count), 0, kMaxDownloads);
    if (downloads != m_downloads)
        PZ_LOG("downloads running in the web host: %d", downloads);
    m_downloads = downloads;
    QStringList names;
    for (qsizetype i = 0; i < m.names.size() && i < kMaxNamed; ++i)
        names << m.names.at(i).left(kMaxNameLength);
    m_downloadNames = names;
}

void PZWebHostClient::on(const PZWebHostProtocol::Idle& m)
{
    // Idle only when it has read everything sent: a request still on its
    // way makes a window, and the host says idle again once that one goes.
    if (m_host && m.received == m_host->sent) {
        m_host->channel->send(PZWebHostProtocol::encode(ToHost(PZWebHostProtocol::Quit{})));
        onHostGone(true);
    }
}

void PZWebHostClient::on(const PZWebHostProtocol::DidEnterMeet&)
{
    if (m_delegate)
        m_delegate->webContentManagerDidEnterMeet(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::DidLeaveMeet&)
{
    if (m_delegate)
        m_delegate->webContentManagerDidLeaveMeet(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::DidBecomeKey&)
{
    if (m_delegate)
        m_delegate->webContentManagerDidDidBecomeKey(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::ClipFullScreen&)
{
    if (m_actionsDelegate)
        m_actionsDelegate->webContentWindowControllerClipFullScreen(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::ClipRectangleScreen&)
{
    if (m_actionsDelegate)
        m_actionsDelegate->webContentWindowControllerClipRectangleScreen(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::RecordScreen&)
{
    if (m_actionsDelegate)
        m_actionsDelegate->webContentWindowControllerRecordScreen(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::UploadFile&)
{
    if (m_actionsDelegate)
        m_actionsDelegate->webContentWindowControllerUploadFile(nullptr);
}

void PZWebHostClient::on(const PZWebHostProtocol::SearchMatch& m)
{
    m_search->answer(m);
}

void PZWebHostClient::on(const PZWebHostProtocol::SearchBinders& m)
{
    m_search->answer(m);
}

void PZWebHostClient::on(const PZWebHostProtocol::SearchInBinder& m)
{
    m_search->answer(m);
}

void PZWebHostClient::on(const PZWebHostProtocol::DownloadState& m)
{
    QPointer<PZWebHostDownload> download = m_hostDownloads.value(m.id);
    if (!download) {
        if (!m_downloadHandler || m_hostDownloads.contains(m.id) || m_hostDownloads.size() >= kMaxNamed)
            return;
        const qint64 id = m.id;
        // It may outlive this client (the transfer manager goes last).
        QPointer<PZWebHostClient> self(this);
        auto* made = new PZWebHostDownload(id, [self](qint64 cancelled) {
            if (self)
                self->send(PZWebHostProtocol::DownloadCancel{cancelled});
        });
        download = made;
        m_hostDownloads.insert(id, download);
        download->mirror(m.title.left(kMaxNameLength), m.progress, m.indeterminate, false, QString());
        // The transfer manager owns it from now on.
        m_downloadHandler(made);
    }
    if (download)
        download->mirror(m.title.left(kMaxNameLength), m.progress, m.indeterminate, m.failed, m.failureMessage.left(kMaxNameLength));
}

void PZWebHostClient::on(const PZWebHostProtocol::DownloadEnded& m)
{
    // A number ended is not taken again.
    const QPointer<PZWebHostDownload> download = m_hostDownloads.value(m.id);
    m_hostDownloads.insert(m.id, nullptr);
    if (download)
        download->endedInHost(m.path.left(4096));
}

void PZWebHostClient::on(const PZWebHostProtocol::WindowsMinimized&)
{
    tellMinimized();
}

void PZWebHostClient::onHostGone(bool expected)
{
    if (!m_host)
        return;
    std::unique_ptr<Host> host = std::move(m_host);
    m_alive.stop();
    host->channel->disconnect(this);
    host->process->disconnect(this);
    const bool wasInMeet = m_inMeet;
    const QList<Window> windows = std::exchange(m_windows, {});
    // Its downloads' windows go with it.
    const QHash<qint64, QPointer<PZWebHostDownload>> hostDownloads = std::exchange(m_hostDownloads, {});
    const QStringList downloads = std::exchange(m_downloadNames, {});
    m_opened = false;
    m_inMeet = false;
    // Its downloads ended with it.
    m_downloads = 0;
    if (expected) {
        PZ_LOG("the web host ends with its last window");
        host->channel->flush(1000);
    } else {
        PZ_LOG_ERROR("the web host ended without its windows closing");
        // Dead, hung or broken: what is left of it is ended, so that nothing
        // writes into its downloads' part folders any more, then they go.
        if (host->process->state() != QProcess::NotRunning) {
            host->process->kill();
            host->process->waitForFinished(3000);
        }
        const int removed = PZWebClientPartFolders::removeAllBut(Paths::downloadsFolder());
        PZ_LOG("the web host left %d windows and %d downloads; %d part folders removed", int(windows.size()),
               int(downloads.size()), removed);
    }
    // It may be reporting right now (this may run inside one of its messages).
    PZWebHostChannel::discard(std::move(host->channel));
    // It ends on its own; the process object goes once it has.
    QProcess* process = host->process.release();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        process->setParent(this);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        m_leaving = process;
    }
    for (const QPointer<PZWebHostDownload>& download : hostDownloads)
        if (download)
            download->endedInHost(QString());
    if (wasInMeet && m_delegate)
        m_delegate->webContentManagerDidLeaveMeet(nullptr);
    // Its windows are off the screen now.
    while (!m_minimizing.isEmpty())
        tellMinimized();
    if (!expected && (!windows.isEmpty() || !downloads.isEmpty()) && m_delegate)
        m_delegate->webContentManagerDidLoseWindows(nullptr, windows, downloads);
    emit hostEnded(expected);
}
