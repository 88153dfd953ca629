#include "SignIn/PZSSOLoginWebPage.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QPointer>
#include <QWebEngineSettings>

PZSSOLoginWebPage::PZSSOLoginWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
    // The engine asks acceptNavigationRequest about other schemes only when it
    // may open them; that answer keeps every one of them inside the application.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

bool PZSSOLoginWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about")
        || scheme == QLatin1String("data"))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (scheme != QLatin1String(kReturnScheme))
        return false;
    // The address carries the token: log that it came, never the address.
    PZ_LOG("the page returned to the application");
    if (isMainFrame && m_handler) {
        // Not inside the engine's callback: the handler closes this page's window.
        QPointer<PZSSOLoginWebPage> self(this);
        QMetaObject::invokeMethod(
            this, [self, url] {
                if (self && self->m_handler)
                    self->m_handler(url);
            },
            Qt::QueuedConnection);
    }
    return false;
}

QWebEnginePage* PZSSOLoginWebPage::createWindow(WebWindowType)
{
    return nullptr;
}
