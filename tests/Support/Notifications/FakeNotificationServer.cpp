/*
 * Stands in for the desktop's notification service on a given D-Bus connection. After start(),
 * calls from the bus reach the scriptable slots, which append to the lists the test reads. In the
 * other direction the test closes notifications or raises clicks and replies, which leave as D-Bus
 * signals. Ids handed out by Notify tie the two directions together.
 */
#include "Support/Notifications/FakeNotificationServer.h"

#include <QDBusConnectionInterface>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

QStringList FakeNotificationServer::Shown::buttonKeys() const
{
    QStringList keys;
    // Actions are a flat list of key and label in turn: "default", "Open", "later", "Later" yields
    // just "later". The i + 1 bound ignores a trailing key that has no label.
    for (int i = 0; i + 1 < actions.size(); i += 2) {
        if (actions.at(i) != QLatin1String("default"))
            keys << actions.at(i);
    }
    return keys;
}

QString FakeNotificationServer::Shown::labelOf(const QString& key) const
{
    for (int i = 0; i + 1 < actions.size(); i += 2) {
        if (actions.at(i) == key)
            return actions.at(i + 1);
    }
    // An unknown key gives a null string.
    return QString();
}

QStringList FakeNotificationServer::fullCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
            QStringLiteral("inline-reply"), QStringLiteral("persistence")};
}

FakeNotificationServer::FakeNotificationServer(const QDBusConnection& connection, const QStringList& capabilities,
                                               QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_capabilities(capabilities)
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (m_registered) {
        m_connection.unregisterObject(kPath);
        m_connection.unregisterService(kService);
    }
}

bool FakeNotificationServer::start()
{
    // The object is exported before the name is taken, so a client that sees the name appear can
    // call it at once. Only members marked scriptable are visible on the bus.
    if (!m_connection.registerObject(kPath, this,
                                     QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals))
        return false;
    m_registered = m_connection.registerService(kService);
    return m_registered;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++m_getCapabilitiesCalls;
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expire_timeout)
{
    Shown shown;
    // Ids start at 1, because 0 in replaces_id means that nothing is replaced. A replacing call is
    // only recorded: it gets a fresh id and the earlier entry stays in the list.
    shown.id = m_nextId++;
    shown.appName = app_name;
    shown.replacesId = replaces_id;
    shown.appIcon = app_icon;
    shown.summary = summary;
    shown.body = body;
    shown.actions = actions;
    shown.hints = hints;
    shown.expireTimeout = expire_timeout;
    m_shown.append(shown);
    return shown.id;
}

void FakeNotificationServer::close(uint id, uint reason)
{
    for (Shown& shown : m_shown) {
        // The closed flag lets the signal go out once per notification; a second close or an
        // unknown id does nothing.
        if (shown.id == id && !shown.closed) {
            shown.closed = true;
            emit NotificationClosed(id, reason);
        }
    }
}

void FakeNotificationServer::CloseNotification(uint id)
{
    m_closeCalls.append(id);
    // Reason 3 is the specification's code for a notification closed by a CloseNotification call.
    close(id, 3);
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& spec_version)
{
    vendor = QStringLiteral("ravelo-tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    // The return value is the server's name; the reference parameters follow it as further values
    // of the D-Bus reply.
    return QStringLiteral("fake-notification-server");
}
