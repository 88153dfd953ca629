#include "WebClient/PZWebEngineProfile.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Transfer/PZDownloadFileName.h"
#include "WebClient/PZWebAttachmentCheck.h"
#include "WebClient/PZWebDownloadHandoff.h"
#include "WebClient/PZWebEngineDownloadTask.h"
#include "WebClient/PZWebEngineGraphics.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

namespace {
QWebEngineProfile* g_profile = nullptr;
QNetworkCookieJar* g_cookies = nullptr;
}

void PZWebEngineProfile::prepareEnvironment()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
    g_profile = new QWebEngineProfile(QStringLiteral("Ravelo"), QCoreApplication::instance());
    // The smallest cache: the web client is always fetched fresh.
    g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    g_profile->setHttpUserAgent(g_profile->httpUserAgent() + QStringLiteral("(Plenzo OSX)(Safari)"));
    g_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    g_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Continuous spell checking in the language of the user's locale.
    g_profile->setSpellCheckLanguages({QLocale::system().bcp47Name()});
    g_profile->setSpellCheckEnabled(true);
    // Never deleted: checks may still use it while the application ends.
    g_cookies = new QNetworkCookieJar;
    QWebEngineCookieStore* store = g_profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, g_cookies,
                     [](const QNetworkCookie& cookie) { g_cookies->insertCookie(cookie); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, g_cookies,
                     [](const QNetworkCookie& cookie) { g_cookies->deleteCookie(cookie); });
    store->loadAllCookies();
    // An attachment is downloaded by the engine itself, with the page's own
    // cookies and session; the transfer manager shows it and ends it. What
    // the engine would download is held (it must be taken at once) until its
    // header says whether it is an attachment; what is not is dropped.
    QObject::connect(g_profile, &QWebEngineProfile::downloadRequested, g_profile,
                     [](QWebEngineDownloadRequest* download) {
                         PZ_LOG("type=%@", download->mimeType());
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

QNetworkCookieJar* PZWebEngineProfile::cookies()
{
    shared();
    return g_cookies;
}
