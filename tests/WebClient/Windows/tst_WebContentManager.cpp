// The web windows against the local service's own web client, in a real web
// engine under X: routes, meets, confirmations, the offline view, attachments,
// pop-ups and the bridge's origin rule.
#include "Helpers/Views/PZAlertBlocks.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/NotificationCenter.h"
#include "LiveObjects.h"
#include "Support/AlertAnswerer.h"
#include "Support/PrivateHome.h"
#include "Support/ScriptedHttpServer.h"
#include "Support/ServiceProcess.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZUploadRequestManager.h"
#include "WebClient/PZSegmentedControl.h"
#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebDownloadHandoff.h"
#include "WebClient/PZWebEngineDownloadTask.h"
#include "WebClient/PZWebEngineProfile.h"
#include "WebClient/PZWebPage.h"
#include "WebClient/PZWebPopUpViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One object stands in for both delegates of the manager and only counts what it is told. init()
// makes a new one for each test, so a count of 1 means once in that test. The report of lost
// windows is taken and ignored.
class Recorder : public PZWebContentManagerDelegate, public PZWebContentWindowControllerActionsDelegate {
public:
    int entered = 0, left = 0, becameKey = 0;
    int upload = 0, record = 0, clip = 0, clipFull = 0;
    void webContentManagerDidEnterMeet(PZWebContentManager*) override { ++entered; }
    void webContentManagerDidLeaveMeet(PZWebContentManager*) override { ++left; }
    void webContentManagerDidDidBecomeKey(PZWebContentManager*) override { ++becameKey; }
    void webContentManagerDidLoseWindows(PZWebContentManager*, const QList<PZWebClient::Window>&, const QStringList&) override {}
    void webContentWindowControllerClipFullScreen(PZWebContentWindowController*) override { ++clipFull; }
    void webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*) override { ++clip; }
    void webContentWindowControllerRecordScreen(PZWebContentWindowController*) override { ++record; }
    void webContentWindowControllerUploadFile(PZWebContentWindowController*) override { ++upload; }
};

// Runs the script in the window's page and waits for its value. The answer comes back through the
// event loop, so the loop is turned here for up to 10 seconds. Without an answer the result is an
// invalid QVariant, which reads as an empty string or 0. Timers, alerts and page messages can run
// during the call, so a window's state may differ after it.
QVariant js(PZWebContentWindowController* window, const QString& script)
{
    QVariant result;
    bool done = false;
    window->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

// The same wait as js(), for a page that has no window controller of its own, such as a pop-up's.
QVariant jsIn(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

// The bytes the service serves at `url`, fetched apart from any web window.
QByteArray served(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
    // A refusal, a network error and a timeout all give empty bytes. Callers that expect content
    // must therefore check for empty first, or two failures would compare equal.
    const QByteArray bytes = finished && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return bytes;
}

// Looks for a Mesa driver among the libraries mapped into this process, whose file names end in
// _dri.so. A map that cannot be read counts as no driver.
bool glDriverMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("_dri.so");
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Makes text into a quoted JavaScript string by writing it as a JSON array of one and taking off
// the brackets: a"b becomes ["a\"b"] and then "a\"b". The quotes are part of the result, so a
// script template must not put its own around the place.
QString scriptLiteral(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The web windows take `origin` for the service's until the object goes: a
// scripted server stands in for the service's own answers to a link.
class ServiceAnsweredAt {
public:
    ServiceAnsweredAt(const QUrl& origin, const QByteArray& service)
        : m_service(service)
    {
        qputenv("RAVELO_SERVICE_URL", origin.toString(QUrl::RemovePath | QUrl::RemoveQuery).toUtf8());
    }
    // Puts back the address the maker passed in, not what the variable held before, so callers
    // pass the real service's address.
    ~ServiceAnsweredAt() { qputenv("RAVELO_SERVICE_URL", m_service); }
    ServiceAnsweredAt(const ServiceAnsweredAt&) = delete;
    ServiceAnsweredAt& operator=(const ServiceAnsweredAt&) = delete;

private:
    QByteArray m_service;
};

// The desktop's browser, as the program hands it a link.
class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot: QDesktopServices calls its handler by name through the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

// The name of what the page shows now. It is empty while the page's script is not there yet, so it
// can be asked in the middle of a load.
QString view(PZWebContentWindowController* window)
{
    return js(window, QStringLiteral("window.raveloWebClient ? window.raveloWebClient.view : ''")).toString();
}

}  // namespace

// One service process serves the whole run, while the manager and its recorder are made anew for
// each test. A test opens windows through the manager, acts on the page with js() or on the window
// itself, and then waits for the page's view, the recorder's counts or a file in the inbox. Most
// outcomes arrive through the event loop, so they are polled with a limit. A plain compare right
// after a call claims that the effect is immediate.
class tst_WebContentManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openBoardOpensAndThenReusesTheNormalWindow();
    void aBindersHeaderNamesIt();
    void joinMeetOpensAMeetWindowWithoutToolbar();
    void meetEndedInThePageHidesAndClosesTheWindow();
    void meetEndedForAGuestIsToldBeforeTheClose();
    void closingAStartedMeetAsksAndEndsIt();
    void leavingTheOnlyWindowKeepsItForTheTimeline();
    void offlineViewAndReloadFollowTheService();
    void attachmentReachesTheDownload();
    void attachmentLandsWholeInTheDownloadsFolder_data();
    void attachmentLandsWholeInTheDownloadsFolder();
    void attachmentIsFetchedWithThePageSession();
    void onlyTheAttachmentHeaderMakesADownload_data();
    void onlyTheAttachmentHeaderMakesADownload();
    void attachmentLandsWhenTheCheckCannotTell_data();
    void attachmentLandsWhenTheCheckCannotTell();
    void longAttachmentNameLandsFitted_data();
    void longAttachmentNameLandsFitted();
    void cutDownloadEndsInOneWindow_data();
    void cutDownloadEndsInOneWindow();
    void bridgeExposesOnlyItsMethodsAndOnlyToTheService();
    void anotherLocalPortGetsNoRequest();
    void toolbarReachesActionsDelegateAndPage();
    void popUpOpensInTheOverlayAndClosesItself();
    void meetLinkCarriesTheOpenersAppStatus();
    void copyRequestReplacesTheClipboard();
    void lastWindowClosedReleasesTheProfileAndItsRenderers();
    void webWindowsDrawWithoutGL();
    void closedWindowLeavesNoObjectBehind();

private:
    PZWebContentWindowController* onlyWindow();
    // Clicks a link to `url` in the timeline's page; the transfers of the run
    // take the download. The downloads' tasks are kept in `tasks`.
    // A link of another server is clicked while that server stands for the service.
    bool clickDownloadLink(const QString& url, QList<QPointer<PZDownloadTask>>* tasks, QStringList* revealed,
                           std::unique_ptr<ServiceAnsweredAt>* answeredAt = nullptr);
    QDir emptyInbox();
    bool waitForView(PZWebContentWindowController* window, const QString& expected);
    // The page signs in once with the demo account; the profile keeps it for the next pages.
    bool signInPage(PZWebContentWindowController* window);
    // A meet another member started, with the demo user asked in.
    QString othersMeet();

    // Declared first and so destroyed last: the service's data and the inbox lie inside it.
    PrivateHome m_home;
    std::unique_ptr<ServiceProcess> m_service;
    // Kept so that the service can be started again at the same port, which keeps the origin of
    // the pages already open.
    quint16 m_port = 0;
    // The manager holds a plain pointer to the recorder, so the recorder stands before it here and
    // outlives it.
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<PZWebContentManager> m_manager;
    // The transfers of this run, as the application's hub holds them.
    PZUploadRequestManager m_transfers;
};

// Sets up what all tests share. The service has to run before its port and address can be read,
// and the address must be in the environment before the first window. The checks at the end hold
// only here, since the first test that opens a window loads the profile.
void tst_WebContentManager::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_service = std::make_unique<ServiceProcess>(m_home.filePath(QStringLiteral("service")));
    QVERIFY(m_service->start());
    m_port = m_service->port();
    qputenv("RAVELO_SERVICE_URL", m_service->baseURL().toUtf8());
    // The user's Downloads folder is where user-dirs.dirs says, not ~/Downloads.
    QVERIFY(QDir().mkpath(m_home.configFolder()));
    QFile dirs(m_home.configFolder() + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // Every download test expects its files in the Inbox folder of the private home, so a download
    // that ignored this setting would land elsewhere and fail them.
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Inbox\"\n");
    dirs.close();
    QVERIFY(!PZWebEngineProfile::isLoaded());
    // Nothing of GL is loaded before the first web window.
    QVERIFY(PZWebEngineGraphics::isDeferred());
    QVERIFY(!PZWebEngineGraphics::isPrepared());
    QVERIFY(!glDriverMapped());
}

void tst_WebContentManager::cleanupTestCase()
{
    // The windows go before the service they talk to, and the events they leave behind are run
    // while it is still up.
    m_manager.reset();
    QCoreApplication::processEvents();
    m_service.reset();
}

void tst_WebContentManager::init()
{
    // Made before the manager that points to it. cleanup() has already destroyed the last test's
    // manager, so replacing the recorder here leaves no manager with a dead delegate.
    m_recorder = std::make_unique<Recorder>();
    m_manager = std::make_unique<PZWebContentManager>(NotificationCenter::defaultCenter());
    m_manager->setDelegate(m_recorder.get());
    m_manager->setActionsDelegate(m_recorder.get());
}

// Runs after a failed test too, so windows a test left open do not count in the next one's window
// lists.
void tst_WebContentManager::cleanup()
{
    m_manager->closeAllWindow();
    m_manager.reset();
    // Lets closing windows finish what they posted to the event loop.
    QTest::qWait(50);
    // Both handlers belong to the whole process, and the tests' lambdas refer to their own locals.
    // Left in place they would be called with dead references.
    PZWebDownloadHandoff::setHandler(nullptr);
    PZRevealInFolder::setRevealer(nullptr);
}

// Null when there is no window and also when there are several, so checking the result also checks
// that there is exactly one.
PZWebContentWindowController* tst_WebContentManager::onlyWindow()
{
    return m_manager->workWindowControllers().size() == 1 ? m_manager->workWindowControllers().first() : nullptr;
}

// Brings a page to its signed-in state whether or not the profile already holds a session. It
// waits until the page has drawn something, fills in the form only if that is the sign-in form,
// and then waits until something else is drawn. With a session already there, the last wait passes
// on its first look.
bool tst_WebContentManager::signInPage(PZWebContentWindowController* window)
{
    const QString drawn = QStringLiteral("window.raveloWebClient ? raveloWebClient.drawn : ''");
    if (!QTest::qWaitFor([&] { return !js(window, drawn).toString().isEmpty(); }, 15000))
        return false;
    // requestSubmit() acts like a click on the form's button: it runs the submit handlers, which
    // submit() would skip. The password goes in as a script literal, so quotes in it cannot break
    // the script.
    if (js(window, drawn).toString() == QLatin1String("signin"))
        js(window, QStringLiteral("document.getElementById('signin-email').value = 'demo@ravelo.test';"
                                  "document.getElementById('signin-password').value = %1;"
                                  "document.getElementById('signin').requestSubmit();")
                       .arg(scriptLiteral(m_service->demoPassword())));
    // An empty value means the page is between two drawings, so it counts neither as signed in nor
    // as refused.
    return QTest::qWaitFor([&] { const QString d = js(window, drawn).toString(); return !d.isEmpty() && d != QLatin1String("signin"); }, 15000);
}

// Looks up both accounts by their address and starts the meet as the other member, with the demo
// user on its list. The result is the meet's session key. It is empty when the driver cannot
// connect or an answer lacks the key, so callers check it or fail at the join.
QString tst_WebContentManager::othersMeet()
{
    DriverClient driver;
    if (!driver.connectTo(m_port))
        return QString();
    const QString ann = driver.result("driver.findUser", {{"email", "ann.meyer@ravelo.test"}}).value("user_id").toString();
    const QString demo = driver.result("driver.findUser", {{"email", "demo@ravelo.test"}}).value("user_id").toString();
    return driver.result("driver.startMeet", {{"user_id", ann}, {"name", "Ann's meet"}, {"member_ids", QJsonArray{demo}}}).value("session_key").toString();
}

// Asks the page for its view every 50 ms for 15 seconds. Each look runs a script and turns the
// event loop, so loads and page messages go on meanwhile. On failure the last view is logged,
// because the QVERIFY around the call shows only false.
bool tst_WebContentManager::waitForView(PZWebContentWindowController* window, const QString& expected)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        if (view(window) == expected)
            return true;
        QTest::qWait(50);
    }
    qWarning() << "view is" << view(window) << "expected" << expected;
    return false;
}

void tst_WebContentManager::openBoardOpensAndThenReusesTheNormalWindow()
{
    // The slash and the space test the encoding: left as it is, the slash would read as one more
    // step of the route. The address must hold B%2F1%20x, while the page shows the id decoded.
    m_manager->openBoard(QStringLiteral("B/1 x"));
    QVERIFY(PZWebEngineProfile::isLoaded());
    QVERIFY(PZWebEngineGraphics::isPrepared());
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(window);
    QVERIFY(window->showToolbar());
    QVERIFY(window->isWindowVisible());
    QVERIFY(waitForView(window, QStringLiteral("Binder B/1 x")));
    QVERIFY(window->webView()->url().toString(QUrl::FullyEncoded).contains(QLatin1String("/service/#/timeline/B%2F1%20x?type=agent")));
    QVERIFY(m_manager->isOpened());

    // A second route goes to the window already open, so the count stays at one and the same
    // pointer shows the new binder.
    m_manager->openBoard(QStringLiteral("B2"));
    QCOMPARE(m_manager->workWindowControllers().size(), 1);
    QVERIFY(waitForView(window, QStringLiteral("Binder B2")));
}

void tst_WebContentManager::aBindersHeaderNamesIt()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(window);
    QVERIFY(signInPage(window));
    // Gives the id and the shown name of the first binder in the list. The id is the link's hash
    // without its #/timeline/ start, decoded. With no such link yet the script gives null, which
    // becomes an empty list.
    const QString first = QStringLiteral("(function () { var a = document.querySelector('a.binder-name');"
                                         " return a ? [decodeURIComponent(a.hash.replace('#/timeline/', '')), a.textContent] : null; })()");
    QStringList binder;
    // Two entries mean that a binder's link has been drawn. The list is kept from the look that
    // succeeded.
    QVERIFY(QTest::qWaitFor([&] { return (binder = js(window, first).toStringList()).size() == 2; }, 15000));
    QVERIFY(!binder.at(1).isEmpty());
    m_manager->openBoard(binder.at(0));
    const QString drawn = QStringLiteral("raveloWebClient.drawn");
    // Waits for the binder's own drawing, named by its id, before the title is read, so the title
    // of the timeline is not taken for it.
    QVERIFY(QTest::qWaitFor([&] { return js(window, drawn).toString() == QLatin1String("binder:") + binder.at(0); }, 15000));
    QCOMPARE(js(window, QStringLiteral("document.getElementById('title').textContent")).toString(), binder.at(1));
}

void tst_WebContentManager::joinMeetOpensAMeetWindowWithoutToolbar()
{
    m_manager->openTimeline();
    PZWebContentWindowController* normal = onlyWindow();
    QVERIFY(normal);
    const QString key = othersMeet();
    QVERIFY(!key.isEmpty());
    m_manager->joinMeet(key);
    QCOMPARE(m_manager->workWindowControllers().size(), 2);
    // Controllers are listed in the order they were opened: the timeline is 0 and the meet 1.
    PZWebContentWindowController* meet = m_manager->workWindowControllers().at(1);
    QVERIFY(!meet->showToolbar());
    QVERIFY(signInPage(meet));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->entered, 1, 15000);
    QVERIFY(meet->isInMeet());
    // A meet that was joined reads 1 here. One started by this user reads 0, as in
    // meetEndedInThePageHidesAndClosesTheWindow().
    QCOMPARE(meet->meetStatus(), 1u);
    QCOMPARE(meet->sessionKey(), key);
    QVERIFY(m_manager->isBingInMeet());
    QCOMPARE(m_manager->meetWindowControllerForSessionKey(key), meet);

    // The same key again only shows the window in that meet.
    meet->orderOut();
    m_manager->joinMeet(key);
    QCOMPARE(m_manager->workWindowControllers().size(), 2);
    QVERIFY(meet->isWindowVisible());

    // A route goes to the normal window, never to the one in a meet.
    m_manager->openBoard(QStringLiteral("B3"));
    QCOMPARE(m_manager->workWindowControllers().size(), 2);
    QVERIFY(waitForView(normal, QStringLiteral("Binder B3")));
    // The meet's page was left alone while the normal window took the route.
    QCOMPARE(view(meet), QStringLiteral("Meet"));
}

void tst_WebContentManager::meetEndedInThePageHidesAndClosesTheWindow()
{
    m_manager->startMeet();
    PZWebContentWindowController* meet = onlyWindow();
    QVERIFY(meet);
    QVERIFY(signInPage(meet));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->entered, 1, 15000);
    QCOMPARE(meet->meetStatus(), 0u);
    QVERIFY(!meet->sessionKey().isEmpty());

    // Ends the meet from inside the page, so the window learns of it only through the page's
    // report.
    js(meet, QStringLiteral("raveloWebClient.end()"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->left, 1, 10000);
    QVERIFY(!meet->isWindowVisible());
    QVERIFY(!m_manager->isBingInMeet());
    // Hidden and reported, but the controller stays in the list until the close delay has run out.
    // This look has to come before that.
    QCOMPARE(m_manager->workWindowControllers().size(), 1);
    // The delay itself plus 3 seconds for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->workWindowControllers().size(), 0, PZWebContentManager::kCloseDelayMs + 3000);
}

void tst_WebContentManager::meetEndedForAGuestIsToldBeforeTheClose()
{
    m_manager->joinMeet(othersMeet());
    // A guarded pointer, because the controller is deleted during the test. It turns null then,
    // which is what the last line waits for.
    QPointer<PZWebContentWindowController> meet = onlyWindow();
    QVERIFY(meet);
    QVERIFY(signInPage(meet));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->entered, 1, 15000);
    // In place before the script runs: js() turns the event loop, so the alert may come up before
    // that call returns.
    AlertAnswerer ok(QStringLiteral("OK"));
    js(meet, QStringLiteral("raveloWebClient.end()"));
    QTRY_COMPARE_WITH_TIMEOUT(ok.message, QStringLiteral("Meet Ended!"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->left, 1, 10000);
    QVERIFY(!meet->isWindowVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!meet, PZWebContentManager::kCloseDelayMs + 3000);
}

void tst_WebContentManager::closingAStartedMeetAsksAndEndsIt()
{
    // The timeline is opened first, so the meet is the second window and one window remains after
    // it has closed.
    m_manager->openTimeline();
    m_manager->startMeet();
    QCOMPARE(m_manager->workWindowControllers().size(), 2);
    QPointer<PZWebContentWindowController> meet = m_manager->workWindowControllers().at(1);
    QVERIFY(signInPage(meet));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->entered, 1, 15000);

    {
        // The question comes up inside close(), so the answerer must already be there and its
        // message can be read on the next line.
        AlertAnswerer cancel(QStringLiteral("Cancel"));
        meet->window()->close();
        QCOMPARE(cancel.message, QStringLiteral("Do you want to end your meet?"));
    }
    // Cancel has to leave everything as it was: shown, in the meet and active.
    QVERIFY(meet->isWindowVisible());
    QVERIFY(meet->isInMeet());
    QVERIFY(meet->isActive());

    {
        // A new answerer for the second question, as the first one has gone with its block.
        AlertAnswerer end(QStringLiteral("End"));
        meet->window()->close();
    }
    // Hidden at once; the page's "end" report closes it a little later.
    QVERIFY(!meet->isWindowVisible());
    QVERIFY(!meet->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->left, 1, 10000);
    // The hidden window's page still runs during the close delay, so it can be asked what it
    // shows.
    QCOMPARE(view(meet), QStringLiteral("Meet ended"));
    // False, as no meet is left that could be ended or left from here.
    QVERIFY(!m_manager->endOrLeaveByNative());
    QTRY_VERIFY_WITH_TIMEOUT(!meet, PZWebContentManager::kCloseDelayMs + 3000);
    QCOMPARE(m_manager->workWindowControllers().size(), 1);
}

void tst_WebContentManager::leavingTheOnlyWindowKeepsItForTheTimeline()
{
    // No timeline window is opened first, which makes the meet's window the only one. That is the
    // case under test.
    m_manager->joinMeet(othersMeet());
    PZWebContentWindowController* meet = onlyWindow();
    QVERIFY(meet);
    QVERIFY(signInPage(meet));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->entered, 1, 15000);
    {
        AlertAnswerer leave(QStringLiteral("Leave"));
        meet->window()->close();
        QCOMPARE(leave.message, QStringLiteral("Do you want to leave your meet?"));
    }
    // The window would be hidden at this point if another were open, as in
    // closingAStartedMeetAsksAndEndsIt(). Here it stays and moves on to the timeline.
    QVERIFY(meet->isWindowVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->left, 1, 10000);
    QVERIFY(waitForView(meet, QStringLiteral("Timeline")));
    // Waits past the close delay, so that a close still pending from the meet would show.
    QTest::qWait(PZWebContentManager::kCloseDelayMs + 300);
    QCOMPARE(onlyWindow(), meet);
    QVERIFY(meet->isWindowVisible());
    QVERIFY(!meet->isInMeet());
    // The window keeps the shape it was opened with: it shows the timeline now but gets no
    // toolbar.
    QVERIFY(!meet->showToolbar());
}

void tst_WebContentManager::offlineViewAndReloadFollowTheService()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    QSignalSpy loads(window, &PZWebContentWindowController::pageLoadFinished);

    m_service->stop();
    // The test posts the notification itself, as stopping the service does not. The window changes
    // over during the post, so the next lines need no wait.
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkDisconnectedNotification"));
    QVERIFY(window->networkWarnningView()->isVisible());
    QVERIFY(!window->webView()->isVisible());

    // What the user had on the page survives the lost connection: no reload.
    js(window, QStringLiteral("window.keptByThePage = 42;"));
    // The same port as before. With another one the page's origin would change, and the open page
    // could not reach the service again.
    QVERIFY(m_service->start(m_port));
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkConnectedNotification"));
    QVERIFY(!window->networkWarnningView()->isVisible());
    QVERIFY(window->webView()->isVisible());
    // Time for an unwanted reload to start and wipe the page before the value is read back.
    QTest::qWait(1000);
    // A reload would have dropped what the page held. (The first load's own end
    // may still arrive here on a slow machine, so the spy alone cannot tell.)
    QCOMPARE(js(window, QStringLiteral("window.keptByThePage")).toInt(), 42);
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));

    // A page whose load failed while offline is fetched again on reconnection.
    m_service->stop();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkDisconnectedNotification"));
    // Drops earlier loads, so that last() below is the reload's own. Argument 0 of the signal says
    // whether the load succeeded.
    loads.clear();
    window->reload();
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 15000);
    QCOMPARE(loads.last().at(0).toBool(), false);
    QVERIFY(m_service->start(m_port));
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkConnectedNotification"));
    // Reads last() anew at each look: the failed entry stays in the list and the successful load
    // is added after it.
    QTRY_VERIFY_WITH_TIMEOUT(loads.last().at(0).toBool(), 15000);
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
}

void tst_WebContentManager::attachmentReachesTheDownload()
{
    QUrl url;
    QString name;
    // The handler gets the task and has to dispose of it. This one notes the address and the name
    // and deletes the task, so nothing is downloaded.
    PZWebDownloadHandoff::setHandler([&](PZDownloadTask* task) {
        auto* engineTask = qobject_cast<PZWebEngineDownloadTask*>(task);
        QVERIFY(engineTask);
        url = task->request().url();
        name = engineTask->suggestedFileName();
        delete task;
    });
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    // The link is clicked in the page, so the engine itself must turn the answer into a download.
    // Nothing here calls the handoff directly.
    js(window, QStringLiteral("document.getElementById('attachment').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(url.isValid(), 15000);
    QCOMPARE(url.toString(), m_service->baseURL() + QStringLiteral("/service/files/notes.txt"));
    QCOMPARE(name, QStringLiteral("notes.txt"));
    // The page stays where it was.
    QCOMPARE(view(window), QStringLiteral("Timeline"));
}

void tst_WebContentManager::attachmentLandsWholeInTheDownloadsFolder_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existing");  // a file of the user's already there
    QTest::addColumn<QString>("landsAs");
    QTest::newRow("a short note") << "attachment"
                                  << "notes.txt"
                                  << ""
                                  << "notes.txt";
    QTest::newRow("megabytes in many pieces") << "archive"
                                              << "archive.bin"
                                              << ""
                                              << "archive.bin";
    // The user's notes.txt is there first, so the download takes the next free name, notes
    // (2).txt, and must leave the first one untouched.
    QTest::newRow("beside the user's own file") << "attachment"
                                                << "notes.txt"
                                                << "notes.txt"
                                                << "notes (2).txt";
}

void tst_WebContentManager::attachmentLandsWholeInTheDownloadsFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, name);
    QFETCH(QString, existing);
    QFETCH(QString, landsAs);
    QDir inbox(m_home.filePath(QStringLiteral("Inbox")));
    // Starts each row with an empty folder. A file left by an earlier row would change the name
    // the download lands under.
    QVERIFY(inbox.removeRecursively() && QDir().mkpath(inbox.path()));
    const QByteArray mine("the user's own words\n");
    if (!existing.isEmpty()) {
        QFile own(inbox.filePath(existing));
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write(mine) == mine.size());
    }
    // Wired as the application does it.
    PZWebDownloadHandoff::setHandler([this](PZDownloadTask* task) { m_transfers.addDownloadTask(task); });
    QStringList revealed;
    PZRevealInFolder::setRevealer([&revealed](const QString& path) { revealed.append(path); });

    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    js(window, QStringLiteral("document.getElementById('%1').click()").arg(link));
    // The file is revealed once it has landed, so this is the end of the download. The wait is
    // long because one row moves megabytes.
    QTRY_COMPARE_WITH_TIMEOUT(revealed.size(), 1, 30000);

    const QString path = revealed.first();
    QCOMPARE(QFileInfo(path).absolutePath(), inbox.absolutePath());
    QCOMPARE(QFileInfo(path).fileName(), landsAs);
    // The reference is fetched apart from the web engine, so both the length and the bytes are
    // judged against what the service sends.
    const QByteArray expected = served(QUrl(m_service->baseURL() + QStringLiteral("/service/files/") + name));
    QVERIFY(!expected.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray landed = file.readAll();
    // Sizes first, then digests: a short file shows as two numbers, and megabytes are not printed
    // when the content differs.
    QCOMPARE(landed.size(), expected.size());
    QCOMPARE(sha256(landed), sha256(expected));
    // The engine's own download was dropped: the file is there once, and
    // the user's file is as it was.
    QStringList expectedFiles{landsAs};
    if (!existing.isEmpty()) {
        expectedFiles.append(existing);
        QFile own(inbox.filePath(existing));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), mine);
    }
    // The folder is listed by name, so the expected names must be in that order too: notes (2).txt
    // comes before notes.txt, because a space sorts before a dot.
    expectedFiles.sort();
    QCOMPARE(inbox.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expectedFiles);
    QCOMPARE(view(window), QStringLiteral("Timeline"));
    // The transfers belong to the whole run, so the test waits until they are idle before the next
    // one uses them.
    QTRY_VERIFY_WITH_TIMEOUT(!m_transfers.isRunning(), 10000);
}

void tst_WebContentManager::onlyTheAttachmentHeaderMakesADownload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("disposition");
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("attachment") << "said.txt"
                                << "attachment; filename=\"said.txt\"" << true;
    // The header's value is matched as it is spelled, so a capital letter is enough for it not to
    // count as an attachment.
    QTest::newRow("capital first letter") << "shout.txt"
                                          << "Attachment; filename=\"shout.txt\"" << false;
    QTest::newRow("no header, a type the engine cannot show") << "blob.bin"
                                                              << "" << false;
    // A value starting with redirect: is this table's own notation. The test turns it into two
    // files: the one clicked, which only redirects, and the one it leads to, whose header decides.
    QTest::newRow("redirect to an attachment") << "moved.txt"
                                               << "redirect:said.txt" << true;
    QTest::newRow("redirect to a file that is no attachment") << "moved.bin"
                                                              << "redirect:blob.bin" << false;
}

void tst_WebContentManager::onlyTheAttachmentHeaderMakesADownload()
{
    QFETCH(QString, name);
    QFETCH(QString, disposition);
    QFETCH(bool, downloaded);
    DriverClient driver;
    QVERIFY(driver.connectTo(m_port));
    // It never comes whole: the engine's download cannot end by itself.
    QJsonObject file{{QStringLiteral("name"), name},
                     {QStringLiteral("content"), QStringLiteral("a few words\n").repeated(1000)},
                     {QStringLiteral("cut_after"), 4000},
                     {QStringLiteral("stall"), true}};
    if (!disposition.isEmpty())
        file.insert(QStringLiteral("disposition"), disposition);
    // A redirect row: the link's own answer sends the engine on to the file.
    QString served = name;
    // The prefix is 9 characters long, so redirect:said.txt leaves said.txt. The file described
    // above takes that name. Its disposition, so far the notation itself, is replaced by a real
    // attachment header for a .txt and by none for a .bin.
    if (disposition.startsWith(QLatin1String("redirect:"))) {
        served = disposition.mid(9);
        file.insert(QStringLiteral("name"), served);
        file.remove(QStringLiteral("disposition"));
        if (served.endsWith(QLatin1String(".txt")))
            file.insert(QStringLiteral("disposition"), QStringLiteral("attachment; filename=\"%1\"").arg(served));
        const QJsonObject moved{{QStringLiteral("name"), name}, {QStringLiteral("redirect"), QStringLiteral("/client/") + served}};
        // The link's own name is registered as well, as an answer that only redirects to the file.
        QCOMPARE(driver.call(QStringLiteral("driver.setClientFile"), moved).value(QStringLiteral("code")).toInt(-1), 0);
    }
    const QJsonObject answer = driver.call(QStringLiteral("driver.setClientFile"), file);
    QVERIFY2(answer.value(QStringLiteral("code")).toInt(-1) == 0, qPrintable(QJsonDocument(answer).toJson()));
    // Collects what reaches the handoff. Each task is deleted at once, so no transfer starts.
    QList<QUrl> handed;
    PZWebDownloadHandoff::setHandler([&handed](PZDownloadTask* task) {
        handed.append(task->request().url());
        delete task;
    });

    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    // Each of them the engine would download.
    QPointer<QWebEngineDownloadRequest> engineDownload;
    const QMetaObject::Connection seen = connect(PZWebEngineProfile::shared(), &QWebEngineProfile::downloadRequested, this,
                                                 [&engineDownload](QWebEngineDownloadRequest* download) { engineDownload = download; });
    js(window, QStringLiteral("var a = document.createElement('a'); a.href = '/client/%1';"
                              "document.body.appendChild(a); a.click();")
                   .arg(name));
    // Passes for the refused rows too. It shows that the click reached the engine as a download,
    // so an empty handoff is not the result of a click that did nothing.
    QTRY_VERIFY_WITH_TIMEOUT(engineDownload, 15000);
    if (downloaded) {
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 15000);
        // After a redirect the task carries the address of the file reached, not that of the link
        // clicked.
        QCOMPARE(handed.first().path(), QStringLiteral("/client/") + served);
    } else {
        // Held until then, it ends only by being dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!engineDownload || engineDownload->isFinished(), 15000);
        // Ending is not enough: the state has to say cancelled, so a download that completed would
        // fail here.
        QVERIFY(!engineDownload || engineDownload->state() == QWebEngineDownloadRequest::DownloadCancelled);
        QCOMPARE(handed.size(), 0);
    }
    // The lambda writes to a local of this function, while the profile may live on after it.
    disconnect(seen);
    QCOMPARE(view(window), QStringLiteral("Timeline"));
}

void tst_WebContentManager::attachmentIsFetchedWithThePageSession()
{
    QDir inbox(m_home.filePath(QStringLiteral("Inbox")));
    QVERIFY(inbox.removeRecursively() && QDir().mkpath(inbox.path()));
    // What a run that ended mid-download left goes with the next download.
    QVERIFY(QDir().mkpath(inbox.filePath(QStringLiteral(".ravelo-download-0123/part"))));
    // Served only with the HttpOnly cookie the page got: a bare request is refused.
    const QUrl url(m_service->baseURL() + QStringLiteral("/service/files/private.txt"));
    // Shows that the file really is refused without the cookie. Otherwise the download below would
    // prove nothing about the session.
    QVERIFY(served(url).isEmpty());
    PZWebDownloadHandoff::setHandler([this](PZDownloadTask* task) { m_transfers.addDownloadTask(task); });
    QStringList revealed;
    PZRevealInFolder::setRevealer([&revealed](const QString& path) { revealed.append(path); });

    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    js(window, QStringLiteral("var a = document.createElement('a'); a.href = '/service/files/private.txt';"
                              "document.body.appendChild(a); a.click();"));
    QTRY_COMPARE_WITH_TIMEOUT(revealed.size(), 1, 30000);
    QCOMPARE(QFileInfo(revealed.first()).absolutePath(), inbox.absolutePath());
    // The link says private.txt, but the file is named as the server's answer names it. The
    // content is that of notes.txt as well, which is served without the cookie and so can be
    // fetched for the compare.
    QCOMPARE(QFileInfo(revealed.first()).fileName(), QStringLiteral("notes.txt"));
    QFile file(revealed.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), served(QUrl(m_service->baseURL() + QStringLiteral("/service/files/notes.txt"))));
    // Nothing of the engine's work is left beside the file.
    QCOMPARE(inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(view(window), QStringLiteral("Timeline"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_transfers.isRunning(), 10000);
}

// Removes the downloads folder with everything in it and makes it again. A folder that is not
// there yet is no error. A failure is only logged, and then shows in the caller's compare of the
// folder's content.
QDir tst_WebContentManager::emptyInbox()
{
    QDir inbox(m_home.filePath(QStringLiteral("Inbox")));
    if (!inbox.removeRecursively() || !QDir().mkpath(inbox.path()))
        qWarning() << "cannot empty" << inbox.path();
    return inbox;
}

bool tst_WebContentManager::clickDownloadLink(const QString& url, QList<QPointer<PZDownloadTask>>* tasks, QStringList* revealed,
                                              std::unique_ptr<ServiceAnsweredAt>* answeredAt)
{
    // The task is noted before the transfers get it, so that the caller can see it fail. Both
    // lists belong to the caller and are reached by pointer, so they must last until the download
    // is over.
    PZWebDownloadHandoff::setHandler([this, tasks](PZDownloadTask* task) {
        tasks->append(task);
        m_transfers.addDownloadTask(task);
    });
    PZRevealInFolder::setRevealer([revealed](const QString& path) { revealed->append(path); });
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    if (!window || !waitForView(window, QStringLiteral("Timeline")))
        return false;
    // Only now, after the timeline has come from the real service, does the link's server take its
    // place. Earlier, the timeline itself would have been asked of that server. The caller owns
    // the object, so the change lasts through the whole download.
    if (answeredAt)
        *answeredAt = std::make_unique<ServiceAnsweredAt>(QUrl(url), m_service->baseURL().toUtf8());
    // The link tells its page's origin, as a server that checks the Referer expects.
    js(window, QStringLiteral("var a = document.createElement('a'); a.href = %1; a.referrerPolicy = 'origin';"
                              "document.body.appendChild(a); a.click();")
                   .arg(scriptLiteral(url)));
    // True means that the link was clicked, not that a file landed. Callers wait for `revealed` or
    // for a failed task.
    return true;
}

void tst_WebContentManager::attachmentLandsWhenTheCheckCannotTell_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("a link that answers once") << "once";
    QTest::newRow("a server that checks the Referer") << "referer";
}

void tst_WebContentManager::attachmentLandsWhenTheCheckCannotTell()
{
    QFETCH(QString, server);
    const QByteArray words = QByteArray("said once\n").repeated(500);
    ScriptedHttpServer files([server, words](const ScriptedHttpRequest& request) {
        // The first kind of server answers its first request only and gives 410 to the rest. The
        // second answers whoever sends a Referer and gives 403 to others. In both, the engine's
        // request gets the file and the separate check is refused.
        const bool answers = server == QLatin1String("once") ? request.earlier == 0 : request.headers.contains("referer");
        if (!answers)
            return ScriptedHttpServer::response(server == QLatin1String("once") ? 410 : 403);
        return ScriptedHttpServer::response(200, "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"once.txt\"\r\n",
                                            words);
    });
    QVERIFY(files.start());
    QDir inbox = emptyInbox();
    QList<QPointer<PZDownloadTask>> tasks;
    QStringList revealed;
    std::unique_ptr<ServiceAnsweredAt> answeredAt;
    // `answeredAt` is declared here and only filled by the call, so the scripted server counts as
    // the service until the test ends.
    QVERIFY(clickDownloadLink(files.url(QStringLiteral("/once.txt")).toString(), &tasks, &revealed, &answeredAt));
    QTRY_COMPARE_WITH_TIMEOUT(revealed.size(), 1, 30000);
    QCOMPARE(QFileInfo(revealed.first()).fileName(), QStringLiteral("once.txt"));
    QFile file(revealed.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), words);
    // The engine's answer and the check's, which could not tell.
    QCOMPARE(files.requests().size(), 2);
    QCOMPARE(inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("once.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(!m_transfers.isRunning(), 10000);
}

void tst_WebContentManager::longAttachmentNameLandsFitted_data()
{
    QTest::addColumn<QString>("offered");
    // 296 letters and the ending make 300 bytes, over the 255 that common Linux file systems allow
    // for a name.
    QTest::newRow("300 bytes of ASCII") << QString(QLatin1Char('a')).repeated(296) + QStringLiteral(".txt");
    // 150 letters of two bytes each and the ending are 154 characters but 304 bytes. A limit
    // counted in characters would let this name through.
    QTest::newRow("150 letters of two bytes") << QString(QChar(0xe9)).repeated(150) + QStringLiteral(".txt");
}

void tst_WebContentManager::longAttachmentNameLandsFitted()
{
    QFETCH(QString, offered);
    DriverClient driver;
    QVERIFY(driver.connectTo(m_port));
    const QString content = QStringLiteral("a long name\n").repeated(300);
    // The file is asked for under a short name and offered under the long one, so only the name in
    // the header is put to the test.
    const QJsonObject answer = driver.call(
        QStringLiteral("driver.setClientFile"),
        {{QStringLiteral("name"), QStringLiteral("long.txt")}, {QStringLiteral("content"), content}, {QStringLiteral("attachment_name"), offered}});
    QCOMPARE(answer.value(QStringLiteral("code")).toInt(-1), 0);
    QDir inbox = emptyInbox();
    QList<QPointer<PZDownloadTask>> tasks;
    QStringList revealed;
    QVERIFY(clickDownloadLink(QStringLiteral("/client/long.txt"), &tasks, &revealed));
    // Waits for either outcome, so a failed download ends the wait at once and the next line can
    // give its reason.
    QTRY_VERIFY_WITH_TIMEOUT(revealed.size() == 1 || (!tasks.isEmpty() && tasks.first() && tasks.first()->isFailed()), 30000);
    QVERIFY2(revealed.size() == 1, qPrintable(tasks.first()->failureMessage()));
    const QString name = QFileInfo(revealed.first()).fileName();
    // Measured in bytes as the name is stored on disk, not in characters.
    QVERIFY(QFile::encodeName(name).size() <= 255);
    QVERIFY(name.endsWith(QLatin1String(".txt")));
    // Without its 4-character ending the name must be the beginning of the one offered. The cut is
    // thus made at the end of the stem, between whole letters.
    QVERIFY(offered.startsWith(name.chopped(4)));
    // The name must not be cut more than needed. For the two-byte letters, 255 bytes less the
    // ending leave room for 125 of them, 129 characters in all.
    QVERIFY(name.size() > 100);
    QFile file(revealed.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content.toUtf8());
    QCOMPARE(inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{name});
    QTRY_VERIFY_WITH_TIMEOUT(!m_transfers.isRunning(), 10000);
}

void tst_WebContentManager::cutDownloadEndsInOneWindow_data()
{
    QTest::addColumn<int>("cutAnswers");  // how many of the engine's answers are cut short
    // Far more than the engine's own attempts, so every one of them is cut.
    QTest::newRow("every answer cut") << 1000;
    QTest::newRow("only the first answer cut") << 1;
}

// Plays a server that breaks off in the middle of a file, and looks at the one task that comes of
// it. What the engine does after a cut is left open, so both endings are accepted, each with its
// own state of the folder.
void tst_WebContentManager::cutDownloadEndsInOneWindow()
{
    QFETCH(int, cutAnswers);
    const QByteArray words = QByteArray("cut short\n").repeated(20000);
    int engineAnswers = 0;
    ScriptedHttpServer files([&](const ScriptedHttpRequest& request) {
        // The body is 10 bytes repeated 20000 times, 200000 in all.
        const QByteArray head = "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"cut.bin\"\r\n";
        const QByteArray whole = ScriptedHttpServer::response(200, head, words);
        // The attachment check asks apart from the engine, with a user agent of its own.
        if (!request.headers.value("user-agent").contains("X11"))
            return whole;
        // Takes the last 100000 bytes off and leaves the head as it was. The count goes up with
        // each of the engine's answers: with 1 in the table the first answer is cut, since 0 is
        // less than 1, and the second is whole.
        return engineAnswers++ < cutAnswers ? whole.chopped(words.size() / 2) : whole;
    });
    QVERIFY(files.start());
    QDir inbox = emptyInbox();
    QList<QPointer<PZDownloadTask>> tasks;
    QStringList revealed;
    QPointer<QWebEngineDownloadRequest> engineDownload;
    const QMetaObject::Connection seen = connect(PZWebEngineProfile::shared(), &QWebEngineProfile::downloadRequested, this,
                                                 [&engineDownload](QWebEngineDownloadRequest* download) { engineDownload = download; });
    std::unique_ptr<ServiceAnsweredAt> answeredAt;
    QVERIFY(clickDownloadLink(files.url(QStringLiteral("/cut.bin")).toString(), &tasks, &revealed, &answeredAt));
    // The engine may start a cut answer over on its own before it gives up:
    // the one window of the download ends either with the whole file, or
    // failed with the part folder gone at once and no file.
    const auto failed = [&] { return !tasks.isEmpty() && tasks.first() && tasks.first()->isFailed(); };
    QTRY_VERIFY_WITH_TIMEOUT(revealed.size() == 1 || failed(), 30000);
    // Read once, right after the outcome and without another wait, so a part folder that is
    // cleared away late would be caught.
    const QStringList left = inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (revealed.isEmpty()) {
        QCOMPARE(left, QStringList());
        // The failed task is dismissed here, ahead of the wait below for the transfers to be idle.
        tasks.first()->cancel();
    } else {
        // A landed file is right only where the engine got a whole answer on a later attempt.
        QVERIFY2(cutAnswers == 1, "every answer was cut, yet a file landed");
        QFile file(revealed.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), words);
        QCOMPARE(left, QStringList{QStringLiteral("cut.bin")});
    }
    // Further attempts by the engine stay within the first task. A second entry would be a second
    // window for the same download.
    QCOMPARE(tasks.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_transfers.isRunning(), 10000);
    // The engine's download is over, so nothing starts it over.
    QTRY_VERIFY_WITH_TIMEOUT(!engineDownload || engineDownload->isFinished(), 10000);
    disconnect(seen);
}

void tst_WebContentManager::bridgeExposesOnlyItsMethodsAndOnlyToTheService()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    // The sorted list must match in full, so one more method on the object fails the test just as
    // a missing one does.
    QCOMPARE(js(window, QStringLiteral("Object.getOwnPropertyNames(PZNAtive).sort().join(',')")).toString(),
             QStringLiteral("consoleDebug_withDate_withJson_,consoleError_withDate_withJson_,consoleInfo_withDate_withJson_,"
                            "consoleLog_withDate_withJson_,jsException_withUrl_withLineNumber_,jsPostMessage_"));
    // Three typeof results joined without a gap. The first two are members that a plain QObject
    // would show to the page, the third is the channel's transport.
    QCOMPARE(js(window, QStringLiteral("typeof PZNAtive.deleteLater + typeof PZNAtive.objectName + typeof qt")).toString(),
             QStringLiteral("undefinedundefinedundefined"));
    // The page posting a message reaches the window through the object.
    js(window, QStringLiteral("PZNAtive.jsPostMessage_(JSON.stringify({action:'mention_list_shown'}))"));
    QTRY_VERIFY_WITH_TIMEOUT(window->isMentionOpen(), 5000);
    // Not a JSON object: nothing changes.
    js(window, QStringLiteral("PZNAtive.jsPostMessage_('mention_list_hidden')"));
    // Gives a message taken by mistake the time to arrive, as nothing would report that it was
    // ignored.
    QTest::qWait(300);
    QVERIFY(window->isMentionOpen());

    // Same service, other origin (another host name): the profile never loads it.
    const QString other = QStringLiteral("http://localhost:%1/service/#/timeline").arg(m_port);
    window->loadPageWithUrl(other);
    QTest::qWait(500);
    // The page still stands at the service's numeric host, so the load of the other name was
    // refused and not just slow to show.
    QCOMPARE(js(window, QStringLiteral("location.host")).toString(), QStringLiteral("127.0.0.1:%1").arg(m_port));
    {
        // Were it let through (the service's address changed under the
        // window), the bridge's own rule still gives it no object, no transport.
        const ServiceAnsweredAt elsewhere(QUrl(other), m_service->baseURL().toUtf8());
        window->loadPageWithUrl(other);
        // The host changes once the load goes through. Only then are the typeof checks about the
        // page of the other origin.
        QTRY_COMPARE_WITH_TIMEOUT(js(window, QStringLiteral("location.host")).toString(),
                                  QStringLiteral("localhost:%1").arg(m_port), 15000);
        QVERIFY(waitForView(window, QStringLiteral("Timeline")));
        QCOMPARE(js(window, QStringLiteral("typeof PZNAtive + ',' + typeof qt")).toString(),
                 QStringLiteral("undefined,undefined"));
    }

    // Back on the service's own origin the object is there again.
    m_manager->openTopicWithUrl(m_service->baseURL() + QStringLiteral("/service/#/timeline"));
    // The object is made for each page anew: it was missing on the other origin and is there after
    // the return, in the same window.
    QTRY_COMPARE_WITH_TIMEOUT(js(window, QStringLiteral("typeof PZNAtive")).toString(), QStringLiteral("object"), 15000);
}

// A program on another port of the service's host, which a comment's link and
// picture point at: cookies are not kept apart by port, so any request of the
// web windows there would carry the session's cookie. It gets none, whatever
// the page's own policy allows; the link the user clicks opens in the
// desktop's browser and the page stays.
void tst_WebContentManager::anotherLocalPortGetsNoRequest()
{
    // Would answer any request with success, so a request let through by mistake is recorded and
    // does not fail on its own.
    ScriptedHttpServer elsewhere([](const ScriptedHttpRequest&) {
        return ScriptedHttpServer::response(200, "Content-Type: image/png\r\n", QByteArray());
    });
    QVERIFY(elsewhere.start());
    const QString base = elsewhere.url(QString()).toString();
    // Lists each request that came in with the cookie it carried, for the message of a failed
    // check.
    const auto asked = [&elsewhere] {
        QByteArrayList lines;
        for (const ScriptedHttpRequest& request : elsewhere.requests())
            lines << request.path + " cookie: " + request.headers.value("cookie");
        return lines.join('\n');
    };
    BrowserRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    // The handler points to a local object, so it is unset on every way out, also when a failed
    // check returns early.
    const auto handed = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });

    // The service's own page, signed in: a comment's link, clicked.
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(window);
    QVERIFY(signInPage(window));
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    js(window, QStringLiteral("var p = document.createElement('p'); p.className = 'comment';"
                              "var a = document.createElement('a'); a.id = 'elsewhere'; a.href = %1;"
                              "a.textContent = 'a link'; p.appendChild(a); document.body.appendChild(p);"
                              "a.click();")
                   .arg(scriptLiteral(base + QStringLiteral("/link"))));
    // Waits for either the browser or a request, so the wrong outcome ends the wait as quickly as
    // the right one.
    QTRY_VERIFY_WITH_TIMEOUT(!browser.opened.isEmpty() || !elsewhere.requests().isEmpty(), 10000);
    QVERIFY2(elsewhere.requests().isEmpty(), asked().constData());
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(base + QStringLiteral("/link"))});
    QCOMPARE(view(window), QStringLiteral("Timeline"));
    QCOMPARE(js(window, QStringLiteral("location.host")).toString(), QStringLiteral("127.0.0.1:%1").arg(m_port));

    // A page of the service's origin whose policy lets pictures, frames,
    // fetches and sockets of any origin in, as a comment's picture would come.
    ScriptedHttpServer service([](const ScriptedHttpRequest&) {
        return ScriptedHttpServer::response(200, "Content-Type: text/html\r\n", QByteArray("<p>a comment</p>"));
    });
    QVERIFY(service.start());
    {
        const ServiceAnsweredAt answeredAt(service.url(QString()), m_service->baseURL().toUtf8());
        window->loadPageWithUrl(service.url(QStringLiteral("/service/")).toString());
        // The old page goes on answering scripts until the new one is in place, so its text is the
        // sign that the scripts below run in the right document.
        QTRY_COMPARE_WITH_TIMEOUT(js(window, QStringLiteral("document.body ? document.body.textContent : ''")).toString(),
                                  QStringLiteral("a comment"), 15000);
        // Tries a picture, a fetch with credentials, a frame and a socket, each of which adds one
        // to `tried` whether it succeeds or fails. The page's own events cannot tell whether a
        // request went out. That is read from the other server's list after the count has reached
        // 4.
        js(window, QStringLiteral("(function () {"
                                  "  window.tried = 0;"
                                  "  var done = function () { window.tried += 1; };"
                                  "  var img = document.createElement('img'); img.onload = done; img.onerror = done;"
                                  "  img.src = %1 + '/picture.png'; document.body.appendChild(img);"
                                  "  fetch(%1 + '/service/session', {credentials: 'include', mode: 'no-cors'}).then(done, done);"
                                  "  var frame = document.createElement('iframe'); frame.onload = done;"
                                  "  frame.src = %1 + '/frame'; document.body.appendChild(frame);"
                                  "  var socket = new WebSocket(%2 + '/socket'); socket.onerror = done; socket.onopen = done;"
                                  "})()")
                       .arg(scriptLiteral(base), scriptLiteral(QStringLiteral("ws://127.0.0.1:%1").arg(elsewhere.serverPort()))));
        // Each of the four has ended, one way or the other.
        QTRY_COMPARE_WITH_TIMEOUT(js(window, QStringLiteral("window.tried")).toInt(), 4, 15000);
    }
    // Looked at only after the four attempts have ended, so an empty list does not just mean that
    // it is too early.
    QVERIFY2(elsewhere.requests().isEmpty(), asked().constData());
    // Shows that the page with the four attempts came from the server standing in for the service.
    QVERIFY(!service.requests().isEmpty());
}

void tst_WebContentManager::toolbarReachesActionsDelegateAndPage()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    // Segments 0, 1 and 2 are upload, record and clip. The delegate is called within the click, so
    // the counts are compared without a wait.
    window->actionsSegmentedControl()->performClick(0);
    window->actionsSegmentedControl()->performClick(1);
    window->actionsSegmentedControl()->performClick(2);
    QCOMPARE(m_recorder->upload, 1);
    QCOMPARE(m_recorder->record, 1);
    QCOMPARE(m_recorder->clip, 1);
    QCOMPARE(m_recorder->clipFull, 0);

    PZSegmentedControl* mention = window->mentionSegmentedControl();
    // The page gets the click as an event and adds it to its own list. The list only grows, so
    // each compare below holds the earlier entries as well.
    mention->performClick(2);
    QTRY_COMPARE_WITH_TIMEOUT(js(window, QStringLiteral("raveloWebClient.events.join(',')")).toString(),
                              QStringLiteral("AgentNativeAction:showFavorite"), 5000);
    js(window, QStringLiteral("PZNAtive.jsPostMessage_(JSON.stringify({action:'favorite_list_shown'}))"));
    // The window must have taken the page's report before the next click. Segment 2 is a switch:
    // it asks to show the favourites until they are reported as shown, and to hide them
    // afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(mention->imageName(2), QStringLiteral("star_yellow"), 5000);
    mention->performClick(2);
    mention->performClick(0);
    QTRY_COMPARE_WITH_TIMEOUT(js(window, QStringLiteral("raveloWebClient.events.join(',')")).toString(),
                              QStringLiteral("AgentNativeAction:showFavorite,AgentNativeAction:hideFavorite,"
                                             "AgentNativeAction:jumpMyTodo"),
                              5000);
    window->fireJsWindowVisibilityChangeEvent(false);
    QTRY_VERIFY_WITH_TIMEOUT(js(window, QStringLiteral("raveloWebClient.events.join(',')"))
                                 .toString()
                                 .endsWith(QLatin1String("AgentWindowVisibility:hide")),
                             5000);
}

void tst_WebContentManager::popUpOpensInTheOverlayAndClosesItself()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    js(window, QStringLiteral("document.getElementById('popup').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(window->popupViewController(), 10000);
    // Guarded, because the pop-up deletes itself at the end. The window first lets go of it, and
    // then the object must be gone too.
    QPointer<PZWebPopUpViewController> popup = window->popupViewController();
    QTRY_VERIFY_WITH_TIMEOUT(popup->webView()->url().path() == QLatin1String("/service/popup.html"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(jsIn(popup->page(), QStringLiteral("document.getElementById('agent') ? 'ok' : ''")).toString(),
                              QStringLiteral("ok"), 10000);
    // The overlay leaves 80 pixels in each direction: over a page of 1000 by 700 it is 920 by 620.
    QCOMPARE(popup->size(), window->webView()->size() - QSize(80, 80));
    QVERIFY(popup->isVisible());
    // The page that opened the pop-up has not moved: the link went to the overlay only.
    QCOMPARE(view(window), QStringLiteral("Timeline"));

    jsIn(popup->page(), QStringLiteral("window.close()"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->popupViewController(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!popup, 5000);
}

void tst_WebContentManager::meetLinkCarriesTheOpenersAppStatus()
{
    m_manager->openBoard(QStringLiteral("B9"));
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Binder B9")));
    js(window, QStringLiteral("document.getElementById('meet-link').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->workWindowControllers().size(), 2, 10000);
    PZWebContentWindowController* meet = m_manager->workWindowControllers().at(1);
    QVERIFY(!meet->showToolbar());
    // The new window holds what its opener was showing, the binder B9, although it shows a meet
    // itself. The page finds the same text in its session storage, which the last check reads.
    QCOMPARE(meet->storage(), QStringLiteral("binder:B9"));
    QVERIFY(waitForView(meet, QStringLiteral("My meet")));
    QTRY_COMPARE_WITH_TIMEOUT(js(meet, QStringLiteral("sessionStorage.getItem('appstatus')")).toString(),
                              QStringLiteral("binder:B9"), 10000);
}

void tst_WebContentManager::copyRequestReplacesTheClipboard()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // A request with empty text is no copy. The wait gives it time to arrive, and the clipboard
    // must still hold what was put there first.
    js(window, QStringLiteral("PZNAtive.jsPostMessage_(JSON.stringify({action:'request_copy_text', text:''}))"));
    QTest::qWait(300);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // This copy goes through the page's own button and carries text, so it has to replace what was
    // there.
    js(window, QStringLiteral("document.getElementById('copy').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text().endsWith(QLatin1String("/service/#/timeline?header=1&type=agent")),
                             5000);
}

namespace {
// The engine's helper processes of this process that render pages.
// The parent of a process, from /proc; empty once it is gone.
QByteArray parentOf(const QByteArray& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    // The program's name stands in brackets and may itself hold spaces and brackets, so the text
    // is cut after the last closing one. From 77 (a b) S 42 this leaves S 42, where the second
    // word is the parent. A process that ended meanwhile gives an empty result.
    return text.isEmpty() ? QByteArray() : text.mid(text.lastIndexOf(')') + 2).split(' ').value(1);
}

// Counts the renderers that descend from this process. It goes through every process in /proc and
// keeps those with the renderer's argument. From each it climbs from parent to parent, so
// renderers of a browser open on the same desktop are left out.
int rendererCount()
{
    int count = 0;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // Entries of /proc that are not processes have no such file and are skipped here, as is a
        // process that ended since the listing.
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("--type=renderer"))
            continue;
        // A renderer descends from the engine's zygote, itself a child of
        // ours; with the sandbox, the zygote's own helpers stand between.
        QByteArray pid = entry.toLatin1();
        // Climbs until it meets this process, the first process of the system or one that is gone.
        // For a renderer 90 under a zygote 80 under this process 70, two steps lead to 70 and it
        // counts. The limit of 8 ends the climb in any case.
        for (int depth = 0; depth < 8 && !pid.isEmpty() && pid != "1" && pid != self; ++depth)
            pid = parentOf(pid);
        if (pid == self)
            ++count;
    }
    return count;
}
}  // namespace

void tst_WebContentManager::lastWindowClosedReleasesTheProfileAndItsRenderers()
{
    m_manager->openTimeline();
    QVERIFY(waitForView(onlyWindow(), QStringLiteral("Timeline")));
    QVERIFY(PZWebEngineProfile::isLoaded());
    // Shows that the count finds renderers at all. Without this, the 0 awaited below could come
    // from a search that matches nothing.
    QVERIFY(rendererCount() > 0);

    m_manager->closeAllWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!PZWebEngineProfile::isLoaded(), 10000);
    // The renderers are processes of their own and end some time after the profile, so they get a
    // wait of their own.
    QTRY_COMPARE_WITH_TIMEOUT(rendererCount(), 0, 20000);

    // The next window makes the profile again and shows its page.
    m_manager->openBoard(QStringLiteral("B2"));
    QVERIFY(PZWebEngineProfile::isLoaded());
    QVERIFY(waitForView(onlyWindow(), QStringLiteral("Binder B2")));
}

void tst_WebContentManager::webWindowsDrawWithoutGL()
{
    m_manager->openTimeline();
    PZWebContentWindowController* window = onlyWindow();
    QVERIFY(waitForView(window, QStringLiteral("Timeline")));
    // Asked after a page has been shown, since the way of drawing is settled only with the first
    // web window.
    QVERIFY(PZWebEngineGraphics::drawsInSoftware());
    QVERIFY(!PZWebEngineGraphics::hasGLContext());
    QVERIFY(!glDriverMapped());
    // Programs started from here (a browser, a file manager) keep their GL.
    QVERIFY(qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"));
    // The page is painted all the same: the view holds more than its background.
    QTRY_VERIFY_WITH_TIMEOUT(
        [window] {
            // Takes a new picture at each look, as the page may not be painted yet when its script
            // already answers.
            const QImage picture = window->webView()->grab().toImage();
            QSet<QRgb> colours;
            // Every seventh pixel in both directions is enough: a blank view gives one colour,
            // while text and controls give more than four.
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    colours.insert(picture.pixel(x, y));
            return colours.size() > 4;
        }(),
        10000);
}

namespace {
// One web window opened until its page shows, then closed until the profile
// and its renderers are gone and every deferred delete has run.
bool openAndClose(PZWebContentManager* manager, const std::function<bool(PZWebContentWindowController*)>& shown)
{
    manager->openTimeline();
    // `shown` comes from the caller, because the wait for a view is a member of the test class.
    if (manager->workWindowControllers().size() != 1 || !shown(manager->workWindowControllers().first()))
        return false;
    manager->closeAllWindow();
    if (!QTest::qWaitFor([] { return !PZWebEngineProfile::isLoaded() && rendererCount() == 0; }, 20000))
        return false;
    // processEvents() called on its own, outside a running loop, leaves deferred deletes waiting,
    // so they are sent by hand. Without this, objects already given up would count as left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return true;
}
}  // namespace

void tst_WebContentManager::closedWindowLeavesNoObjectBehind()
{
    const auto shown = [this](PZWebContentWindowController* window) {
        return waitForView(window, QStringLiteral("Timeline"));
    };
    // The first window also makes what a run keeps once made.
    QVERIFY(openAndClose(m_manager.get(), shown));
    QMap<QString, int> left;
    {
        // Sees only objects made from here on. The block ends the watch, also when a check inside
        // it fails, and so gives Qt's hooks back.
        LiveObjects watch;
        QVERIFY(openAndClose(m_manager.get(), shown));
        // What ends by itself later (the trim after the profile) is given its time.
        (void)QTest::qWaitFor([&] { return watch.alive().isEmpty(); }, 10000);
        // Copied out while the watcher still exists. The map goes from class name to count, so a
        // failure names the classes that stayed.
        left = watch.alive();
    }
    QVERIFY2(left.isEmpty(), qPrintable(QDebug::toString(left)));
}

int main(int argc, char** argv)
{
    // As the application does: GL waits for the first web window.
    PZWebEngineGraphics::deferUntilFirstWebPage();
    // Made after the deferral above, so that starting the application loads nothing of GL, which
    // initTestCase() checks.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_WebContentManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_WebContentManager.moc"
