#include "WebClient/PZWebOriginGuard.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Bundle.h"
#include "Platform/Workspace.h"
#include "WebClient/PZWebPage.h"

#include <QWebEngineUrlRequestInfo>

namespace {
// The schemes whose requests reach a server (and may carry its host's cookies);
// a socket's scheme stands for the web scheme of the same security.
QString webSchemeOf(const QString& scheme)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return QStringLiteral("http");
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return QStringLiteral("https");
    return {};
}

bool reachesTheNetwork(const QString& scheme)
{
    return !webSchemeOf(scheme).isEmpty() || scheme == QLatin1String("ftp");
}
}  // namespace

QString PZWebOriginGuard::serviceOrigin()
{
    return PZWebPage::originOf(QUrl(Bundle::serviceBaseURL()));
}

bool PZWebOriginGuard::allows(const QUrl& url, const QString& serviceOrigin)
{
    const QString scheme = url.scheme().toLower();
    if (!reachesTheNetwork(scheme))
        return true;
    if (serviceOrigin.isEmpty())
        return false;
    QUrl asWeb = url;
    const QString web = webSchemeOf(scheme);
    if (web.isEmpty())
        return false;
    asWeb.setScheme(web);
    return PZWebPage::originOf(asWeb) == serviceOrigin;
}

void PZWebOriginGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (allows(url, serviceOrigin()))
        return;
    // Only the origin: the rest of an address may hold what is not for the log.
    PZ_LOG("a request to another origin is blocked: %@", PZWebPage::originOf(url));
    info.block(true);
}

bool PZWebOriginGuard::handOverToBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    PZ_LOG("a link to another origin opens in the browser: %@", PZWebPage::originOf(url));
    return Workspace::openURL(url);
}
