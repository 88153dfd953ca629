#include "App/PZAppDelegate.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientLoader.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/DesktopSession.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PosixSignalWatcher.h"
#include "Platform/URLEventSource.h"
#include "Platform/UserNotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "SDK/PictureCache.h"
#include "SDK/RiZevadoRED.h"
#include "WebHost/Host/PZWebHost.h"
#include "WebHost/PZWebHostClient.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// The program started by itself to hold the web windows: no tray, no
// session of its own; it ends when the program lets it go or goes itself.
int runWebHost(int argc, char* argv[])
{
    PZWebEngineGraphics::deferUntilFirstWebPage();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelo"));
    QApplication::setQuitOnLastWindowClosed(false);
    PZWebHost host(PZWebHostClient::kHostDescriptor, NotificationCenter::defaultCenter());
    if (!host.isConnected())
        return 1;
    QObject::connect(&host, &PZWebHost::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    PosixSignalWatcher posixSignals;
    posixSignals.watch(SIGTERM);
    posixSignals.watch(SIGINT);
    QObject::connect(&posixSignals, &PosixSignalWatcher::received, &app, &QCoreApplication::quit);
    PZ_LOG("the web host is running");
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    // The stored developer-extras flag never turns into a debugging port.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    // The windows need X11 placement (a popover by the tray icon, a shade over
    // each screen): on Wayland they run through XWayland, whatever Wayland
    // platform the desktop asks Qt for, and the platform layer takes the
    // screen and the hot keys through the desktop's portals.
    qputenv("QT_QPA_PLATFORM", DesktopSession::qtPlatformFor(qgetenv("QT_QPA_PLATFORM")));
    if (argc == 2 && PZWebHostClient::hostArguments() == QStringList{QString::fromLocal8Bit(argv[1])})
        return runWebHost(argc, argv);

    // A later launch hands its URL (or "reopen", or "--action NAME") to the
    // running one and leaves, before it makes its application object: a
    // burst of launches (a key held down) costs little, and only the holder
    // of the instance lock goes on to start.
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool isAction = argument == QLatin1String("--action");
    const QString action = isAction && argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const std::optional<QByteArray> message = isAction ? URLEventSource::messageForAction(action) : URLEventSource::messageForURL(argument);
    if (isAction && (!message || !PZAppDelegate::actionNames().contains(action))) {
        fprintf(stderr, "ravelo: there is no action \"%s\"\nusage: ravelo --action %s\n", action.toLocal8Bit().constData(),
                PZAppDelegate::actionNames().join(QLatin1Char('|')).toLatin1().constData());
        return 2;
    }
    if (!message) {
        fprintf(stderr, "ravelo: a URL is one line, without control characters\n");
        return 2;
    }
    URLEventSource urlEvents;
    switch (urlEvents.takeOrHandOver(*message)) {
    case URLEventSource::Claim::Forwarded:
        return 0;
    case URLEventSource::Claim::Failed:
        // Never a second program beside the one that holds the lock.
        fprintf(stderr, "ravelo: the running program could not be reached at %s\n",
                QFile::encodeName(urlEvents.socketPath()).constData());
        return 1;
    case URLEventSource::Claim::Primary:
        break;
    }

    // The web windows share one GL context with the rest of the application,
    // set up before the application object as the web engine wants it; the
    // context is made with the first web page (the web client's module is
    // loaded later), so a run without one never loads GL.
    PZWebEngineGraphics::deferUntilFirstWebPage();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelo"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Launches wait on the lock we hold until this socket answers.
    if (!urlEvents.listen())
        PZ_LOG_ERROR("could not listen on the single-instance socket");

    PZAppDelegate delegate;
    // The web windows live in a child process that ends with the last of
    // them, so the program holds no web engine between them.
    {
        const QString program = QCoreApplication::applicationFilePath();
        delegate.webClient()->setFactory([program] {
            auto pictureFolder = [] {
                const RiZevadoRED* sdk = RiZevadoRED::sharedInstance();
                const PictureCache* pictures = sdk ? sdk->pictureCache() : nullptr;
                return pictures ? pictures->folder() : QString();
            };
            return std::make_unique<PZWebHostClient>(program, NotificationCenter::defaultCenter(), pictureFolder);
        });
    }
    delegate.applicationWillFinishLaunching();
    QObject::connect(&urlEvents, &URLEventSource::urlReceived, &delegate,
                     [&delegate](const QString& text) { delegate.handleGetURLEvent(QUrl(text)); });
    QObject::connect(&urlEvents, &URLEventSource::actionRequested, &delegate, [&delegate](const QString& name) {
        PZ_LOG("a launch handed over the action %@", name);
        delegate.performAction(name);
    });
    QObject::connect(&urlEvents, &URLEventSource::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(true); });
    // However the loop ends, the session and the models are cleaned up once.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &PZAppDelegate::applicationWillTerminate);
    // SIGTERM and SIGINT end the run through the quit path.
    PosixSignalWatcher posixSignals;
    posixSignals.watch(SIGTERM);
    posixSignals.watch(SIGINT);
    QObject::connect(&posixSignals, &PosixSignalWatcher::received, &delegate, &PZAppDelegate::terminateOnSignal);
    // The icon is shown before the loop runs; the rest of the start (the
    // popover's content, the session, the sign-in window) follows once the
    // icon has been drawn.
    delegate.showStatusItem();
    QTimer::singleShot(0, &app, [] { PZ_LOG("event loop running"); });
    delegate.afterStatusItemPainted([&delegate, isAction, action] {
        // Written once (the settings are read here first): a write at every
        // start costs a rewrite of the settings file.
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        if (!defaults->boolForKey(QStringLiteral("WebKitDeveloperExtras"))) {
            defaults->setBool(true, QStringLiteral("WebKitDeveloperExtras"));
            defaults->synchronize();
        }
        delegate.applicationDidFinishLaunching();
        // The action this run was launched with: carried out once signed in.
        if (isAction)
            delegate.performAction(action);
    });
    const int result = app.exec();
    urlEvents.stopListening();
    // A notice given on the way out (a recording kept at quit) still reaches the desktop.
    UserNotificationCenter::defaultUserNotificationCenter()->finishDeliveries(3000);
    return result;
}
