/*
 * Registers global shortcuts with the desktop portal over D-Bus and reports when one is pressed.
 * bind() stores the list and makes a session if there is none; sendBind() then submits the whole
 * list, and the answers arrive later as PortalRequest signals. Two flags keep session creation and
 * binding to one request each at a time, and a list that comes in meanwhile replaces the stored
 * one. Presses reach onActivated(), which filters them by session and id.
 */
#include "Platform/PortalGlobalShortcuts.h"

#include "Platform/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QUuid>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr int kTimeoutMilliseconds = 30000;
// Bounds how long isAvailable() can block its caller.
constexpr int kProbeMilliseconds = 1000;

// Travels as the D-Bus structure (sa{sv}), the element type of the list BindShortcuts takes.
struct BoundShortcut {
    QString id;
    QVariantMap options;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BoundShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

// Registering the type with Qt D-Bus needs both operators, although this code only sends it.
const QDBusArgument& operator>>(const QDBusArgument& argument, BoundShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(BoundShortcut)

PortalGlobalShortcuts::PortalGlobalShortcuts(QObject* parent, const QDBusConnection& bus)
    : QObject(parent)
    , m_bus(bus)
{
    // Both types must be registered before sendBind() puts the list in a message, or Qt could not
    // marshal it.
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    m_bus.connect(QLatin1String(PortalRequest::kService), QLatin1String(PortalRequest::kPath), kInterface,
                  QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

bool PortalGlobalShortcuts::isAvailable()
{
    // A negative value means not asked yet. The answer is kept even when it is no, so a portal
    // that appears later goes unnoticed by this object.
    if (m_available < 0) {
        QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(PortalRequest::kService),
                                                          QLatin1String(PortalRequest::kPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kInterface << QStringLiteral("version");
        const QDBusMessage reply = m_bus.isConnected() ? m_bus.call(get, QDBus::Block, kProbeMilliseconds)
                                                       : QDBusMessage();
        // Any proper reply shows that the interface exists; the version number itself is not
        // looked at.
        m_available = reply.type() == QDBusMessage::ReplyMessage ? 1 : 0;
    }
    return m_available == 1;
}

QString PortalGlobalShortcuts::triggerFor(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    // Only the first combination of a multi-step sequence is used.
    const QKeyCombination combination = keys[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // The key is turned to text without its modifiers, which are already in the list: Ctrl+Shift+K
    // ends up as "CTRL+SHIFT+k", while a longer name such as F5 keeps its case.
    const QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    if (key.isEmpty())
        return {};
    // Letters as the key symbols name them.
    parts << (key.size() == 1 ? key.toLower() : key);
    return parts.join(QLatin1Char('+'));
}

void PortalGlobalShortcuts::bind(const QList<Shortcut>& shortcuts)
{
    // Stored before the session check, because a session still being made sends whatever list is
    // here when its answer comes.
    m_shortcuts = shortcuts;
    if (m_session.isEmpty()) {
        createSession();
        return;
    }
    sendBind();
}

void PortalGlobalShortcuts::createSession()
{
    if (m_creating)
        return;
    m_creating = true;
    auto* request = new PortalRequest(m_bus, this);
    connect(request, &PortalRequest::answered, this, [this, request](const QVariantMap& results) {
        // Deleted later rather than at once, since the request is still emitting the signal that
        // runs this.
        request->deleteLater();
        m_creating = false;
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            emit bindFailed(QStringLiteral("the desktop made no shortcuts session"));
            return;
        }
        sendBind();
    });
    connect(request, &PortalRequest::failed, this, [this, request](const QString& reason) {
        request->deleteLater();
        // With the flag cleared and the session still empty, the next bind() tries again.
        m_creating = false;
        emit bindFailed(QStringLiteral("the shortcuts session could not be made: %1").arg(reason));
    });
    // Id128 leaves out braces and dashes, so the token holds only characters that a D-Bus object
    // path allows.
    const QString token = QStringLiteral("ravelo") + QUuid::createUuid().toString(QUuid::Id128);
    request->call(kInterface, QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
                  kTimeoutMilliseconds);
}

void PortalGlobalShortcuts::sendBind()
{
    // One bind at a time; the newest list goes once the one under way is answered.
    if (m_binding) {
        // Three calls during one pending bind lead to a single further request, carrying the last
        // list.
        m_dirty = true;
        return;
    }
    m_binding = true;
    m_dirty = false;
    QList<BoundShortcut> list;
    for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
        QVariantMap options{{QStringLiteral("description"), shortcut.description}};
        const QString trigger = triggerFor(shortcut.keys);
        // Without a usable trigger the shortcut is still sent, with its id and description alone.
        if (!trigger.isEmpty())
            options.insert(QStringLiteral("preferred_trigger"), trigger);
        list.append({shortcut.id, options});
    }
    auto* request = new PortalRequest(m_bus, this);
    const auto done = [this, request] {
        request->deleteLater();
        // Must be cleared before the resend, or sendBind() would only mark the list dirty again
        // and return.
        m_binding = false;
        if (m_dirty)
            sendBind();
    };
    connect(request, &PortalRequest::answered, this, [done](const QVariantMap&) { done(); });
    connect(request, &PortalRequest::failed, this, [this, done](const QString& reason) {
        // This may already start the next bind, so the failure reported below belongs to the
        // earlier list.
        done();
        emit bindFailed(QStringLiteral("the shortcuts could not be bound: %1").arg(reason));
    });
    request->call(kInterface, QStringLiteral("BindShortcuts"),
                  {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(list), QString()}, {},
                  kTimeoutMilliseconds);
}

void PortalGlobalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                        const QVariantMap&)
{
    // Only our session's, and only what we bound.
    if (m_session.isEmpty() || session.path() != m_session)
        return;
    // Checked against the newest list, even if its bind is still pending: an id dropped from it
    // falls silent at once.
    for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
        if (shortcut.id == id) {
            emit activated(id);
            return;
        }
    }
}
