/*
 * Collects which elements on the accessibility bus sent a state change, each once and in order of
 * arrival. start() first subscribes to the signal and then registers with the registry; onEvent()
 * fills the list.
 */
#include "Support/Desktop/AccessibleEventLog.h"

#include <QDBusReply>

namespace {
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
}

AccessibleEventLog::AccessibleEventLog(QObject* parent)
    : QObject(parent)
{
}

bool AccessibleEventLog::start(QDBusConnection bus)
{
    // Empty service and path match every sender.
    if (!bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                     this, SLOT(onEvent(QDBusMessage))))
        return false;
    // Applications send events only for kinds some listener registered.
    QDBusMessage call = QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
                                                       QStringLiteral("RegisterEvent"));
    call << QStringLiteral("object:state-changed:showing") << QStringList() << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void AccessibleEventLog::onEvent(const QDBusMessage& message)
{
    // An object path is unique only within its application, so the key joins both. The signal's
    // arguments are not looked at.
    const QString key = message.service() + QLatin1Char('|') + message.path();
    if (m_seen.contains(key))
        return;
    m_seen.insert(key);
    m_sources.append({message.service(), message.path()});
}
