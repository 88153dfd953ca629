#include "Platform/URLEventSource.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <memory>

namespace {
constexpr int kConnectTimeoutMs = 1000;
}

URLEventSource::URLEventSource(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_path(socketPath.isEmpty() ? defaultSocketPath() : socketPath)
{
}

URLEventSource::~URLEventSource() = default;

QString URLEventSource::defaultSocketPath()
{
    const QString overridden = QString::fromLocal8Bit(qgetenv("RAVELO_INSTANCE_SOCKET"));
    if (!overridden.isEmpty())
        return overridden;
    return Paths::privateTempFolder() + QStringLiteral("/instance");
}

URLEventSource::Claim URLEventSource::claim(const QString& urlOrEmpty)
{
    return claimWith(urlOrEmpty.isEmpty() ? QByteArray("reopen\n") : "url " + urlOrEmpty.toUtf8() + '\n');
}

URLEventSource::Claim URLEventSource::claimForAction(const QString& action)
{
    if (!isActionName(action))
        return Claim::Failed;
    return claimWith("action " + action.toLatin1() + '\n');
}

bool URLEventSource::isActionName(const QString& name)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{1,64}$"));
    return letters.match(name).hasMatch();
}

URLEventSource::Claim URLEventSource::claimWith(const QByteArray& message)
{
    // The folder is the access check: only the user can reach a socket in it.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!Paths::createPrivateFolder(folder))
        return Claim::Failed;

    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(kConnectTimeoutMs)) {
        probe.write(message);
        probe.waitForBytesWritten(kConnectTimeoutMs);
        probe.disconnectFromServer();
        if (probe.state() != QLocalSocket::UnconnectedState)
            probe.waitForDisconnected(kConnectTimeoutMs);
        return Claim::Forwarded;
    }

    // Nobody answers: a socket file left by a crashed run is stale.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    // The private folder is the access check. A socket option would have the
    // server bind in a temporary folder of random name and move the socket,
    // costing the start its random generator and a second folder.
    m_server->setSocketOptions(QLocalServer::NoOptions);
    if (!m_server->listen(m_path))
        return Claim::Failed;
    connect(m_server, &QLocalServer::newConnection, this, &URLEventSource::acceptConnections);
    return Claim::Primary;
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
