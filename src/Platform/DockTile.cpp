/*
 * Broadcasts the launcher badge as a D-Bus signal and remembers the values last asked for.
 */
#include "Platform/DockTile.h"

#include <QDBusMessage>
#include <QVariantMap>

DockTile::DockTile(QObject* parent)
    : DockTile(QDBusConnection::sessionBus(), parent)
{
}

DockTile::DockTile(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
}

bool DockTile::setBadge(qint64 count, bool visible)
{
    // Kept before the connection check, so the getters report the last request even when nothing
    // was sent.
    m_count = count;
    m_visible = visible;
    if (!m_connection.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kInterface),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // The explicit type keeps the count a 64-bit integer on the bus.
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    properties.insert(QStringLiteral("count-visible"), visible);
    signal << QString::fromLatin1(kApplicationId) << properties;
    // True means only that the signal was queued: a signal has no reply, so whether a dock took it
    // stays unknown.
    return m_connection.send(signal);
}

QString DockTile::unavailableReason() const
{
    if (m_connection.isConnected())
        return {};
    const QString detail = m_connection.lastError().message();
    return detail.isEmpty() ? QStringLiteral("no session bus to send the badge on")
                            : QStringLiteral("no session bus to send the badge on (%1)").arg(detail);
}
