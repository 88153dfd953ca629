/*
 * Reads one property from the watcher with a blocking D-Bus call, made only once the bus is
 * connected and the watcher's name has an owner. Whatever falls short of a true reply counts as no
 * host.
 */
#include "Platform/StatusNotifierHost.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kTimeoutMilliseconds = 500;
}  // namespace

bool StatusNotifierHost::isRegistered(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that hangs must not hold the interface up for long.
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kTimeoutMilliseconds);
    // A timeout or a D-Bus error comes back as an error message, so both end here as false.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps the value in a variant, which has to be unwrapped before the bool.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
