#include "WebClient/PZWebEngineProfile.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Transfer/PZDownloadFileName.h"
#include "WebClient/PZWebAttachmentCheck.h"
#include "WebClient/PZWebDownloadHandoff.h"
#include "WebClient/PZWebEngineDownloadTask.h"
#include "WebClient/PZWebOriginGuard.h"
#include "WebClient/PZWebSessionCookie.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <malloc.h>
#include <unistd.h>

namespace {
// The cookies of the profile of the moment, emptied when a new profile starts.
class ProfileCookieJar : public QNetworkCookieJar {
public:
    void clear() { setAllCookies({}); }
};

QWebEngineProfile* g_profile = nullptr;
ProfileCookieJar* g_cookies = nullptr;
int g_pages = 0;
// The downloads not yet finished, by id: a download the engine resumes comes
// again as a new request of the same id, and the first one never finishes.
QSet<quint32> g_downloads;
// What the engine frees is handed back to the system once its own clean-up
// after the profile has run.
constexpr int kTrimDelayMs = 2000;

void releaseWhenUnused()
{
    // Later, so that a page being deleted is gone whole and a window that is
    // replaced by another in the same turn keeps the profile.
    QTimer::singleShot(0, [] {
        if (!g_profile || g_pages > 0 || !g_downloads.isEmpty())
            return;
        PZ_LOG("the last web page is gone; the web profile is released");
        delete g_profile;
        g_profile = nullptr;
        QTimer::singleShot(kTrimDelayMs, [] {
            if (!g_profile)
                ::malloc_trim(0);
        });
    });
}
}  // namespace

void PZWebEngineProfile::pageMade()
{
    ++g_pages;
}

void PZWebEngineProfile::pageGone()
{
    if (--g_pages == 0)
        releaseWhenUnused();
}

void PZWebEngineProfile::prepareEnvironment()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QNetworkCookieJar* PZWebEngineProfile::cookies()
{
    shared();
    return g_cookies;
}

bool PZWebEngineProfile::isLoaded()
{
    return g_profile != nullptr;
}

QWebEngineProfile* PZWebEngineProfile::shared()
{
    if (g_profile)
        return g_profile;
    prepareEnvironment();
    PZWebEngineGraphics::prepare();
    // Also over the GL the engine asks for when it is linked into a program
    // before its application object; read as the first view is made.
    if (PZWebEngineGraphics::drawsInSoftware() && QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    g_profile = new QWebEngineProfile(QStringLiteral("Ravelo"), QCoreApplication::instance());
    // The smallest cache: the web client is always fetched fresh.
    g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // No cookie on disk: the application's session is among them.
    g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    g_profile->setHttpUserAgent(g_profile->httpUserAgent() + QStringLiteral("(Plenzo OSX)(Safari)"));
    g_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    g_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Nothing leaves for another origin: the session's cookie goes to every
    // port of the service's host. The profile owns its guard.
    g_profile->setUrlRequestInterceptor(new PZWebOriginGuard(g_profile));
    // Continuous spell checking in the language of the user's locale.
    g_profile->setSpellCheckLanguages({QLocale::system().bcp47Name()});
    g_profile->setSpellCheckEnabled(true);
    // One jar for the run, fed by the cookie store of the profile of the
    // moment. Never deleted: a check may still use it after a profile was
    // released.
    if (!g_cookies)
        g_cookies = new ProfileCookieJar;
    g_cookies->clear();
    QNetworkCookieJar* jar = g_cookies;
    QWebEngineCookieStore* store = g_profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                     [jar](const QNetworkCookie& cookie) { jar->insertCookie(cookie); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
                     [jar](const QNetworkCookie& cookie) { jar->deleteCookie(cookie); });
    store->loadAllCookies();
    // Signed in before its first page.
    PZWebSessionCookie::apply(store);
    // An attachment is downloaded by the engine itself, with the page's own
    // cookies and session; the transfer manager shows it and ends it. What
    // the engine would download is held (it must be taken at once) until its
    // header says whether it is an attachment; what is not is dropped.
    QObject::connect(g_profile, &QWebEngineProfile::downloadRequested, g_profile,
                     [](QWebEngineDownloadRequest* download) {
                         PZ_LOG("type=%@", download->mimeType());
                         // The profile owns its downloads: it stays until each has ended.
                         const quint32 id = download->id();
                         g_downloads.insert(id);
                         QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, download, [download, id] {
                             if (!download->isFinished())
                                 return;
                             g_downloads.remove(id);
                             if (g_downloads.isEmpty() && g_pages == 0)
                                 releaseWhenUnused();
                         });
                         if (PZWebEngineDownloadTask::takeOverResumed(download))
                             return;
                         auto* task = new PZWebEngineDownloadTask(download);
                         if (!task->hold()) {
                             delete task;
                             return;
                         }
                         QPointer<PZWebEngineDownloadTask> held(task);
                         const QUrl url = download->url();
                         auto* check = new PZWebAttachmentCheck(url, g_cookies, nullptr);
                         QObject::connect(task, &QObject::destroyed, check, &QObject::deleteLater);
                         check->setDecided([held, check, url](bool attachment) {
                             check->deleteLater();
                             if (!held)
                                 return;
                             if (attachment) {
                                 PZWebDownloadHandoff::handOver(held);
                                 return;
                             }
                             PZ_LOG("not an attachment, not downloaded: %@", PZDownloadFileName::urlForLog(url));
                             held->discard();
                         });
                     });
    return g_profile;
}
