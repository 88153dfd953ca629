/*
 * Picks the service's base URL and builds the WebSocket and HTTP addresses below it, trimming
 * trailing slashes first so that joined paths get no double slash.
 */
#include "SDK/SdkConfig.h"

#include "RaveloConfig.h"

#include <QtGlobal>

namespace {
QString trimmedBase(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}
}

QString SdkConfig::serviceBaseURL()
{
    const QString fromEnv = qEnvironmentVariable("RAVELO_SERVICE_URL").trimmed();
    // A variable holding only spaces counts as unset.
    if (!fromEnv.isEmpty())
        return trimmedBase(fromEnv);
    return trimmedBase(QStringLiteral(RAVELO_SERVICE_BASE_URL));
}

QUrl SdkConfig::webSocketURL(const QString& baseURL)
{
    QUrl url(trimmedBase(baseURL));
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    // A path in the base is kept: /a/ is trimmed to /a and becomes /a/ws.
    url.setPath(url.path() + QStringLiteral("/ws"));
    return url;
}

QUrl SdkConfig::httpURL(const QString& baseURL, const QString& path)
{
    QUrl url(trimmedBase(baseURL));
    url.setPath(url.path() + path);
    return url;
}
