/*
 * Owns the stores, the dispatcher and the connected sessions, and carries messages between them.
 * start() must succeed before a store is used or a session attached. From then on a session's text
 * is parsed in onMessage() and handed to the dispatcher, while outgoing events are sent to the
 * sessions signed in as a user. Pushes also pass through the push log, which gives them their
 * numbers.
 */
#include "service/Core/ServiceCore.h"

#include "service/Core/BoardActions.h"
#include "service/Stores/AccountStore.h"
#include "service/Stores/ConnectionLog.h"
#include "service/Stores/ContentStore.h"
#include "service/Stores/CrashReportStore.h"
#include "service/Stores/PictureStore.h"
#include "service/Stores/ServiceDatabase.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/ServiceLog.h"
#include "service/Stores/TokenStore.h"
#include "service/Wire/WireMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

ServiceCore::ServiceCore(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_dispatcher(m_faults)
    , m_pushes(QDateTime::currentMSecsSinceEpoch())
{
}

// The sessions are deleted here, while the members still exist. Left to QObject as children, they
// would go only after the stores had been destroyed.
ServiceCore::~ServiceCore()
{
    endSessions();
}

void ServiceCore::endSessions()
{
    // Sessions go first: their channels may still reach the stores on the way out.
    qDeleteAll(m_sessions);
    m_sessions.clear();
}

bool ServiceCore::start(QString* error)
{
    QDir().mkpath(m_options.dataFolder);
    QFile::setPermissions(m_options.dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The stores below hold on to this database, so it is created first; being declared before
    // them, it is also destroyed after them. When opening fails, the stores stay null and their
    // accessors must not be used.
    m_db = std::make_unique<ServiceDatabase>();
    if (!m_db->open(QDir(m_options.dataFolder).filePath(QStringLiteral("service.sqlite")), error))
        return false;
    m_accounts = std::make_unique<AccountStore>(*m_db);
    m_tokens = std::make_unique<TokenStore>(*m_db);
    m_crashReports = std::make_unique<CrashReportStore>(*m_db, QDir(m_options.dataFolder).filePath(QStringLiteral("crash-reports")),
                                                        CrashReportStore::Limits{m_options.crashReportsKept, m_options.crashReportBytesKept});
    m_connectionLog = std::make_unique<ConnectionLog>(*m_db);
    m_content = std::make_unique<ContentStore>(QDir(m_options.dataFolder).filePath(QStringLiteral("content")));
    m_pictures = std::make_unique<PictureStore>(*m_db);
    // Comes last because it is given the whole core, through which it can reach the stores made
    // above.
    m_boards = std::make_unique<BoardActions>(*this);
    return true;
}

// The core owns the session, as its QObject parent and in its list. The hello event goes out
// before the caller gets the session back.
ClientSession* ServiceCore::attach(ClientChannel* channel, ClientSession::Role role)
{
    auto* session = new ClientSession(channel, role, this);
    m_sessions.append(session);
    connect(session, &ClientSession::received, this, [this, session](const QByteArray& text) { onMessage(session, text); });
    // The session is still emitting this signal, so it is taken off the list at once but deleted
    // only later, from the event loop. Only signed-in sessions are logged, since others have no
    // user to log.
    connect(session, &ClientSession::ended, this, [this, session] {
        if (session->isSignedIn())
            m_connectionLog->record(session->userId(), QStringLiteral("disconnected"));
        m_sessions.removeOne(session);
        session->deleteLater();
    });
    QJsonObject hello;
    hello.insert(QLatin1String("version"), WireMessage::kVersion);
    session->send(WireMessage::event(QStringLiteral("hello"), hello));
    return session;
}

// Leaves out the driver's channel and clients not yet signed in, so neither gets a user's events.
QList<ClientSession*> ServiceCore::sessionsOf(const QString& userId) const
{
    QList<ClientSession*> out;
    for (ClientSession* s : m_sessions)
        if (s->role() == ClientSession::Role::Client && s->isSignedIn() && s->userId() == userId)
            out.append(s);
    return out;
}

QList<ClientSession*> ServiceCore::sessions() const
{
    return m_sessions;
}

// Walks its own list of targets, so a session that ends during a send does not disturb the loop.
int ServiceCore::sendToUser(const QString& userId, const QByteArray& text)
{
    const QList<ClientSession*> targets = sessionsOf(userId);
    for (ClientSession* s : targets)
        s->send(text);
    return int(targets.size());
}

// The push is numbered and kept even when the user has no session; the result is then 0, and the
// client can fetch the push later by its number.
int ServiceCore::pushToUser(const QString& userId, QByteArrayView payloadJson)
{
    return sendToUser(userId, m_pushes.add(userId, payloadJson, QDateTime::currentMSecsSinceEpoch()));
}

// A dropped message gets only a log entry, while a bad request is also answered under the id that
// was parsed from it.
void ServiceCore::onMessage(ClientSession* session, const QByteArray& text)
{
    const WireParse parsed = WireMessage::parseRequest(text);
    switch (parsed.outcome) {
    case WireParse::Outcome::Drop:
        ServiceLog::write(QStringLiteral("wire: dropped a message (%1, %2 bytes)").arg(parsed.reason).arg(text.size()));
        return;
    case WireParse::Outcome::BadRequest:
        ServiceLog::write(QStringLiteral("wire: bad request (%1)").arg(parsed.reason));
        session->send(WireMessage::failure(parsed.request.id, ServiceError::kInvalid, ServiceError::message(ServiceError::kInvalid)));
        return;
    case WireParse::Outcome::Request:
        m_dispatcher.dispatch(*this, session, parsed.request);
        return;
    }
}
