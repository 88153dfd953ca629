#include "Platform/URLEventSource.h"

#include "Platform/Paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

namespace {

// Room for a burst of launches (a key held down repeats them) while the
// program is busy; the kernel caps it at its own limit.
constexpr int kListenBacklog = 1024;
// Each try to connect is bounded, so that a launch looks at the lock again.
constexpr int kConnectTryMs = 2000;
constexpr int kRetryPauseMs = 20;

enum class Sent { Yes,
                  NoListener,
                  Never };

// A plain socket, no event loop: a launch hands over before it makes its
// application object. The message stays queued on the socket until the
// program reads it, also once this launch has gone.
Sent sendTo(const QString& path, const QByteArray& message)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return Sent::Never;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Sent::Never;
    // A connect waits while the program's queue of connections is full.
    const timeval bound{kConnectTryMs / 1000, (kConnectTryMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        switch (error) {
        case ENOENT:
        case ECONNREFUSED:
        case EAGAIN:
        case EINTR:
        case ETIMEDOUT:
            return Sent::NoListener;
        default:
            return Sent::Never;
        }
    }
    qsizetype written = 0;
    while (written < message.size()) {
        const ssize_t n = ::send(fd, message.constData() + written, size_t(message.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            // The program went between our connect and our message.
            return Sent::NoListener;
        }
        written += n;
    }
    ::close(fd);
    return Sent::Yes;
}

}  // namespace

URLEventSource::URLEventSource(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_path(socketPath.isEmpty() ? defaultSocketPath() : socketPath)
{
}

URLEventSource::~URLEventSource()
{
    // The socket goes before the lock, so that nobody who takes the lock after
    // us finds our socket.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString URLEventSource::defaultSocketPath()
{
    const QString overridden = QString::fromLocal8Bit(qgetenv("RAVELO_INSTANCE_SOCKET"));
    if (!overridden.isEmpty())
        return overridden;
    return Paths::privateTempFolder() + QStringLiteral("/instance");
}

std::optional<QByteArray> URLEventSource::messageForURL(const QString& urlOrEmpty)
{
    if (urlOrEmpty.isEmpty())
        return QByteArray("reopen\n");
    // One argument is one URL: a line break would carry a second message.
    for (const QChar c : urlOrEmpty) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return std::nullopt;
    }
    return "url " + urlOrEmpty.toUtf8() + '\n';
}

std::optional<QByteArray> URLEventSource::messageForAction(const QString& action)
{
    if (!isActionName(action))
        return std::nullopt;
    return "action " + action.toLatin1() + '\n';
}

URLEventSource::Claim URLEventSource::claim(const QString& urlOrEmpty)
{
    return claimWith(messageForURL(urlOrEmpty));
}

URLEventSource::Claim URLEventSource::claimForAction(const QString& action)
{
    return claimWith(messageForAction(action));
}

bool URLEventSource::isActionName(const QString& name)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{1,64}$"));
    return letters.match(name).hasMatch();
}

URLEventSource::Claim URLEventSource::claimWith(const std::optional<QByteArray>& message)
{
    if (!message)
        return Claim::Failed;
    const Claim claimed = takeOrHandOver(*message);
    if (claimed == Claim::Primary && !listen())
        return Claim::Failed;
    return claimed;
}

URLEventSource::Lock URLEventSource::takeLock()
{
    if (m_lockFd >= 0)
        return Lock::Taken;
    // Closed on exec: a child we start must not hold our lock after we go.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::Unusable;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::Held : Lock::Unusable;
    }
    m_lockFd = fd;
    return Lock::Taken;
}

URLEventSource::Claim URLEventSource::takeOrHandOver(const QByteArray& message)
{
    // The folder is the access check: only the user can reach a socket in it.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!Paths::createPrivateFolder(folder))
        return Claim::Failed;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        switch (takeLock()) {
        case Lock::Taken:
            return Claim::Primary;
        case Lock::Unusable:
            return Claim::Failed;
        case Lock::Held:
            break;
        }
        // The lock is held: its holder is the program, starting or busy. A
        // socket that does not answer yet is its socket still to come.
        switch (sendTo(m_path, message)) {
        case Sent::Yes:
            return Claim::Forwarded;
        case Sent::Never:
            return Claim::Failed;
        case Sent::NoListener:
            break;
        }
        if (waited.elapsed() > kHandOverTimeoutMs)
            return Claim::Failed;
        QThread::msleep(kRetryPauseMs);
    }
}

bool URLEventSource::listen()
{
    if (m_lockFd < 0)
        return false;
    if (m_server)
        return true;
    // Held the lock, a socket file is one left by a run that has ended.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    // The private folder is the access check. A socket option would have the
    // server bind in a temporary folder of random name and move the socket,
    // costing the start its random generator and a second folder.
    m_server->setSocketOptions(QLocalServer::NoOptions);
    m_server->setListenBacklogSize(kListenBacklog);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &URLEventSource::acceptConnections);
    return true;
}

void URLEventSource::stopListening()
{
    delete m_server;
    m_server = nullptr;
}

void URLEventSource::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            qsizetype end;
            while ((end = buffer->indexOf('\n')) >= 0) {
                const QByteArray line = buffer->left(end);
                buffer->remove(0, end + 1);
                if (line.size() <= kMaxMessageBytes)
                    handleMessage(line.trimmed());
            }
            // A peer that never ends its line is not a launch of ours.
            if (buffer->size() > kMaxMessageBytes) {
                buffer->clear();
                socket->abort();
            }
        });
    }
}

void URLEventSource::handleMessage(const QByteArray& line)
{
    // Carried out once the socket's handler has returned: an action may open a
    // modal window whose loop sees the launch hang up and its socket go.
    auto later = [this](auto emitIt) { QMetaObject::invokeMethod(this, emitIt, Qt::QueuedConnection); };
    if (line == "reopen") {
        later([this] { emit reopenRequested(); });
    } else if (line.startsWith("action ")) {
        const QString action = QString::fromLatin1(line.mid(7));
        if (isActionName(action))
            later([this, action] { emit actionRequested(action); });
    } else if (line.startsWith("url ")) {
        const QString url = QString::fromUtf8(line.mid(4));
        if (!url.isEmpty())
            later([this, url] { emit urlReceived(url); });
    }
}
