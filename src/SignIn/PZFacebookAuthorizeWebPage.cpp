/*
 * Lets only http, https, about and data addresses through to the base class. A redirect of the
 * main frame is also passed to the handler, which cannot stop the load.
 */
#include "SignIn/PZFacebookAuthorizeWebPage.h"

#include <QWebEngineSettings>

PZFacebookAuthorizeWebPage::PZFacebookAuthorizeWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
    // Other schemes are asked about here and refused, never handed to the desktop.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

bool PZFacebookAuthorizeWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("about")
        && scheme != QLatin1String("data"))
        return false;
    // Runs inside the engine's callback, so the handler must not delete this page.
    if (type == NavigationTypeRedirect && isMainFrame && m_handler)
        m_handler(url);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* PZFacebookAuthorizeWebPage::createWindow(WebWindowType)
{
    return nullptr;
}
