#include "App/PZSSOLoginWebPage.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QPointer>
#include <QWebEngineSettings>

PZSSOLoginWebPage::PZSSOLoginWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
    // Nothing the page links to is handed to another program.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool PZSSOLoginWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (url.scheme().compare(QLatin1String(kReturnScheme), Qt::CaseInsensitive) != 0)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // The address carries the token: log that it came, never the address.
    PZ_LOG("the page returned to the application");
    if (isMainFrame && m_handler) {
        // Not inside the engine's callback: the handler closes this page's window.
        QPointer<PZSSOLoginWebPage> self(this);
        QMetaObject::invokeMethod(this, [self, url] {
            if (self && self->m_handler)
                self->m_handler(url);
        }, Qt::QueuedConnection);
    }
    return false;
}

QWebEnginePage* PZSSOLoginWebPage::createWindow(WebWindowType)
{
    return nullptr;
}
