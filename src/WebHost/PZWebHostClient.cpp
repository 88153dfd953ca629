#include "WebHost/PZWebHostClient.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientPartFolders.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "WebHost/PZWebHostChannel.h"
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

QString boundedName(const QVariant& value)
{
    return value.toString().left(kMaxNameLength);
}
}  // namespace

struct PZWebHostClient::Host {
    std::unique_ptr<QProcess> process;
    std::unique_ptr<PZWebHostChannel> channel;
    // Messages sent; the host's "idle" counts those it has read.
    quint64 sent = 0;
    // Since the host last said anything.
    QElapsedTimer heard;
};

PZWebHostClient::PZWebHostClient(QString program, NotificationCenter* center, std::function<QString()> pictureFolder)
    : m_program(std::move(program))
    , m_center(center)
    , m_search(std::make_unique<PZWebHostSearchAnswerer>([this](const QString& name, const QVariantList& args) { send(name, args); },
                                                         std::move(pictureFolder)))
{
    if (m_center) {
        m_center->addObserver(this, QStringLiteral("kNetworkDisconnectedNotification"),
                              [this](const Notification&) { send(QStringLiteral("network"), {false}); });
        m_center->addObserver(this, QStringLiteral("kNetworkConnectedNotification"),
                              [this](const Notification&) { send(QStringLiteral("network"), {true}); });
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
    host->channel->send(QStringLiteral("quit"));
    host->channel->flush(1000);
    if (!host->process->waitForFinished(3000))
        host->process->kill();
    host->process->waitForFinished(1000);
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
    const qint64 silent = m_host->heard.elapsed();
    if (silent >= m_answerTimeoutMs) {
        PZ_LOG_ERROR("the web host has not answered for %lld ms; it is ended", qlonglong(silent));
        onHostGone(false);
        return;
    }
    // Not counted among the requests: the host leaves pings out of its count too.
    if (silent >= m_answerTimeoutMs / 4)
        m_host->channel->send(QStringLiteral("ping"));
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
    host->heard.start();
    m_host = std::move(host);
    m_alive.start(m_answerTimeoutMs / 4);
    sendSession();
    return true;
}

void PZWebHostClient::send(const QString& name, const QVariantList& args)
{
    if (!m_host)
        return;
    m_host->channel->send(name, args);
    ++m_host->sent;
}

void PZWebHostClient::request(const QString& name, const QVariantList& args)
{
    if (ensureHost())
        send(name, args);
}

void PZWebHostClient::sendSession()
{
    // The ticket crosses only this socket; nothing here logs it.
    const PZWebSession session = m_session ? m_session() : PZWebSession{};
    send(QStringLiteral("session"), {session.origin, session.cookie, m_userId ? m_userId() : QString()});
}

void PZWebHostClient::sessionChanged()
{
    m_search->sessionChanged();
    if (!m_host)
        return;
    sendSession();
    send(QStringLiteral("sessionChanged"));
}

void PZWebHostClient::showContentWindow()
{
    request(QStringLiteral("showContentWindow"));
}

void PZWebHostClient::showAndOrderFrontWindow()
{
    request(QStringLiteral("showAndOrderFrontWindow"));
}

// Without a host there is no window to act on.

void PZWebHostClient::closeAllWindow()
{
    send(QStringLiteral("closeAllWindow"));
}

void PZWebHostClient::cancelDownloads()
{
    send(QStringLiteral("cancelDownloads"));
}

void PZWebHostClient::minimizeAllWindow()
{
    send(QStringLiteral("minimizeAllWindow"));
}

void PZWebHostClient::deminiaturizeAllWindow()
{
    send(QStringLiteral("deminiaturizeAllWindow"));
}

void PZWebHostClient::openBoard(const QString& boardId)
{
    request(QStringLiteral("openBoard"), {boardId});
}

void PZWebHostClient::openTimeline()
{
    request(QStringLiteral("openTimeline"));
}

void PZWebHostClient::startMeet()
{
    request(QStringLiteral("startMeet"));
}

void PZWebHostClient::joinMeet(const QString& sessionKey)
{
    request(QStringLiteral("joinMeet"), {sessionKey});
}

void PZWebHostClient::globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email)
{
    request(QStringLiteral("startMeetWithEmail"), {email});
}

void PZWebHostClient::globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email)
{
    request(QStringLiteral("startChatWithEmail"), {email});
}

void PZWebHostClient::globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                                         const QString& boardId,
                                                                                         qint64 sequence)
{
    request(QStringLiteral("openToDo"), {boardId, sequence});
}

void PZWebHostClient::globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                                         const QString& boardId,
                                                                                         qint64 sequence)
{
    request(QStringLiteral("openPage"), {boardId, sequence});
}

void PZWebHostClient::globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                                         const QString& boardId,
                                                                                         qint64 sequence)
{
    request(QStringLiteral("openFeed"), {boardId, sequence});
}

void PZWebHostClient::globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId)
{
    request(QStringLiteral("openTeam"), {teamId});
}

void PZWebHostClient::onMessage(const PZWebHostMessage::Message& message)
{
    const QString& name = message.name;
    if (m_host)
        m_host->heard.start();
    if (m_search->take(message))
        return;
    if (name == QLatin1String("pong")) {
        // Alive; nothing more.
    } else if (name == QLatin1String("windows")) {
        QList<Window> windows;
        const QVariantList rows = message.args.value(0).toList();
        for (qsizetype i = 0; i < rows.size() && i < kMaxNamed; ++i) {
            const QVariantList row = rows.at(i).toList();
            windows << Window{boundedName(row.value(0)), boundedName(row.value(1)), row.value(2).toBool()};
        }
        m_windows = windows;
    } else if (name == QLatin1String("state")) {
        m_opened = message.args.value(0).toBool();
        m_inMeet = message.args.value(1).toBool();
    } else if (name == QLatin1String("downloads")) {
        const int downloads = std::clamp(message.args.value(0).toInt(), 0, kMaxDownloads);
        if (downloads != m_downloads)
            PZ_LOG("downloads running in the web host: %d", downloads);
        m_downloads = downloads;
        QStringList names;
        const QStringList said = message.args.value(1).toStringList();
        for (qsizetype i = 0; i < said.size() && i < kMaxNamed; ++i)
            names << said.at(i).left(kMaxNameLength);
        m_downloadNames = names;
    } else if (name == QLatin1String("idle")) {
        // Idle only when it has read everything sent: a request still on its
        // way makes a window, and the host says idle again once that one goes.
        if (m_host && message.args.value(0).toULongLong() == m_host->sent) {
            m_host->channel->send(QStringLiteral("quit"));
            onHostGone(true);
        }
    } else if (name == QLatin1String("didEnterMeet")) {
        if (m_delegate)
            m_delegate->webContentManagerDidEnterMeet(nullptr);
    } else if (name == QLatin1String("didLeaveMeet")) {
        if (m_delegate)
            m_delegate->webContentManagerDidLeaveMeet(nullptr);
    } else if (name == QLatin1String("didBecomeKey")) {
        if (m_delegate)
            m_delegate->webContentManagerDidDidBecomeKey(nullptr);
    } else if (name == QLatin1String("clipFullScreen")) {
        if (m_actionsDelegate)
            m_actionsDelegate->webContentWindowControllerClipFullScreen(nullptr);
    } else if (name == QLatin1String("clipRectangleScreen")) {
        if (m_actionsDelegate)
            m_actionsDelegate->webContentWindowControllerClipRectangleScreen(nullptr);
    } else if (name == QLatin1String("recordScreen")) {
        if (m_actionsDelegate)
            m_actionsDelegate->webContentWindowControllerRecordScreen(nullptr);
    } else if (name == QLatin1String("uploadFile")) {
        if (m_actionsDelegate)
            m_actionsDelegate->webContentWindowControllerUploadFile(nullptr);
    } else {
        PZ_LOG_ERROR("the web host sent an unknown message: %@", name);
    }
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
    host->channel->close();
    // It may be reporting right now (this runs from its own signal).
    host->channel.release()->deleteLater();
    // It ends on its own; the process object goes once it has.
    QProcess* process = host->process.release();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        process->setParent(this);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        m_leaving = process;
    }
    if (wasInMeet && m_delegate)
        m_delegate->webContentManagerDidLeaveMeet(nullptr);
    if (!expected && (!windows.isEmpty() || !downloads.isEmpty()) && m_delegate)
        m_delegate->webContentManagerDidLoseWindows(nullptr, windows, downloads);
    emit hostEnded(expected);
}
