#include "WebClient/PZWebEngineProfile.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "WebClient/PZWebDownloadHandoff.h"
#include "WebClient/PZWebEngineDownloadTask.h"
#include "WebClient/PZWebEngineGraphics.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

namespace {
QWebEngineProfile* g_profile = nullptr;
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
    // An attachment is downloaded by the engine itself, with the page's own
    // cookies and session; the transfer manager shows it and ends it.
    QObject::connect(g_profile, &QWebEngineProfile::downloadRequested, g_profile,
                     [](QWebEngineDownloadRequest* download) {
                         PZ_LOG("type=%@", download->mimeType());
                         if (!PZWebDownloadHandoff::handOver(new PZWebEngineDownloadTask(download)))
                             download->cancel();
                     });
    return g_profile;
}
