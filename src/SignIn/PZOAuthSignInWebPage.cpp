/*
 * Watches navigation for the redirect address, refuses to load it and queues it for the handler.
 * That test comes before the scheme check, so a redirect address with a scheme of its own is
 * caught as well. Other addresses need an http, https, about or data scheme.
 */
#include "SignIn/PZOAuthSignInWebPage.h"

#include <QPointer>
#include <QWebEngineSettings>

PZOAuthSignInWebPage::PZOAuthSignInWebPage(const QUrl& redirect, QObject* parent)
    : QWebEnginePage(parent)
    , m_redirect(redirect)
{
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

bool PZOAuthSignInWebPage::isRedirect(const QUrl& url, const QUrl& redirect)
{
    if (!url.isValid() || !redirect.isValid())
        return false;
    // Query and fragment are not compared, since the answer's values differ each time. A port left
    // out counts as -1, so an explicit 443 does not match a redirect address without one.
    return url.scheme().compare(redirect.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(redirect.host(), Qt::CaseInsensitive) == 0 && url.port(-1) == redirect.port(-1)
        && url.path() == redirect.path();
}

bool PZOAuthSignInWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isRedirect(url, m_redirect)) {
        if (isMainFrame && m_handler) {
            // Not inside the engine's callback: the handler closes this page's window.
            QPointer<PZOAuthSignInWebPage> self(this);
            QMetaObject::invokeMethod(
                this, [self, url] {
                    if (self && self->m_handler)
                        self->m_handler(url);
                },
                Qt::QueuedConnection);
        }
        // A redirect in a subframe is refused too, but the handler is not told.
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("about")
        && scheme != QLatin1String("data"))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* PZOAuthSignInWebPage::createWindow(WebWindowType)
{
    return nullptr;
}
