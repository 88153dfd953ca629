/*
 * Subscribes on a bus connection of its own to Update signals from any sender and path, and
 * appends one Badge for each. Delivery goes through Qt's event loop, so updates() grows only while
 * the test lets that run.
 */
#include "Support/Desktop/LauncherBadgeListener.h"

#include <QDBusArgument>
#include <QUuid>
#include <QVariantMap>

LauncherBadgeListener::LauncherBadgeListener(const QString& busAddress, QObject* parent)
    : QObject(parent)
    , m_name(QStringLiteral("badge-listener-") + QUuid::createUuid().toString(QUuid::Id128))
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_name);
    m_listening = bus.isConnected()
        && bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                       this, SLOT(onUpdate(QDBusMessage)));
}

LauncherBadgeListener::~LauncherBadgeListener()
{
    QDBusConnection::disconnectFromBus(m_name);
}

void LauncherBadgeListener::onUpdate(const QDBusMessage& message)
{
    Badge badge;
    badge.applicationId = message.arguments().value(0).toString();
    QVariantMap properties;
    // The map arrives still marshalled and has to be streamed out. A key it lacks reads as 0 or
    // false.
    message.arguments().value(1).value<QDBusArgument>() >> properties;
    badge.count = properties.value(QStringLiteral("count")).toLongLong();
    badge.visible = properties.value(QStringLiteral("count-visible")).toBool();
    m_updates.append(badge);
}
