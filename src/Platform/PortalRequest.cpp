/*
 * Carries one portal call from sending to a single outcome. call() subscribes to the expected
 * Response path, sends the message and starts a timer; then the Response, an error reply or the
 * timer settles it, whichever comes first. Each of these ends in finish(), which sets the shared
 * done flag, and the others check that flag before acting. The flag is not reset, so an object
 * serves one call.
 */
#include "Platform/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>

namespace {
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
}  // namespace

PortalRequest::PortalRequest(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (m_done)
            return;
        finish();
        emit failed(QStringLiteral("the desktop portal did not answer"));
    });
}

// The portal builds the path from the caller's bus name with the colon dropped and dots made
// underscores: ":1.42" with token "abc" gives ".../request/1_42/abc".
QString PortalRequest::requestPath(const QString& uniqueName, const QString& token)
{
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

QString PortalRequest::responseReason(uint response)
{
    switch (response) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("the request was cancelled");
    default:
        return QStringLiteral("the desktop refused the request");
    }
}

void PortalRequest::call(const QString& interface, const QString& method, const QVariantList& arguments,
                         QVariantMap options, int timeoutMilliseconds)
{
    // This failure is emitted before call() returns, so callers must connect to failed() first.
    if (!m_bus.isConnected()) {
        finish();
        emit failed(QStringLiteral("no session bus"));
        return;
    }
    const QString token = QStringLiteral("ravelo") + QUuid::createUuid().toString(QUuid::Id128);
    options.insert(QStringLiteral("handle_token"), token);
    listenOn(requestPath(m_bus.baseService(), token));

    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), interface, method);
    QVariantList all = arguments;
    all << options;
    message.setArguments(all);
    // The method reply brings only the request's path, while the Response may come much later. The
    // bus call's own timeout ends with that reply, so this timer covers the wait for the Response.
    m_timeout.start(timeoutMilliseconds);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // The Response can overtake the method reply; the outcome has then been told already.
        if (m_done)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            finish();
            const QString name = reply.error().name();
            if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                || name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
                || name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")
                || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
                emit failed(QStringLiteral("the desktop offers no such portal"));
            else
                emit failed(QStringLiteral("the desktop portal failed: %1").arg(reply.error().message()));
            return;
        }
        // An older portal picks its own path.
        if (reply.value().path() != m_path)
            listenOn(reply.value().path());
    });
}

void PortalRequest::listenOn(const QString& path)
{
    // Drops the earlier subscription first, so that only one path is listened on at a time.
    if (!m_path.isEmpty())
        m_bus.disconnect(QLatin1String(kService), m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_path = path;
    m_bus.connect(QLatin1String(kService), m_path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results)
{
    if (m_done)
        return;
    // Settled before the signals go out, so nothing a receiver does can bring a second outcome.
    finish();
    if (response == 0)
        emit answered(results);
    else
        emit failed(responseReason(response));
}

void PortalRequest::finish()
{
    m_done = true;
    m_timeout.stop();
    // The path is still empty when the bus was not connected and nothing was subscribed.
    if (!m_path.isEmpty())
        m_bus.disconnect(QLatin1String(kService), m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
}
