// Every route of the application delegate and the reports that take them,
// signed out and signed in, with the web client route each one opens.
#include "App/PZAppDelegate.h"
#include "App/PZAppMeets.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "MeetRing/PZMeetRingRequestWindow.h"
#include "MeetRing/PZMeetRingRequestWindowController.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateHome.h"
#include "Support/EarlierSession.h"
#include "Support/ServiceProcess.h"
#include "Support/PrivateDisplay.h"
#include "Support/TestAccount.h"
#include "Modules/PZWebClient.h"
#include "Modules/PZWebClientLoader.h"
#include "Modules/PZWebEngineGraphics.h"

#include <QApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Drives a real PZAppDelegate against a local service and reads, from the web views that become
// visible, which web client route each call opened. Each table row names a call, and take() turns
// the name into the call on the delegate, either directly or as the report a view controller would
// send. launch() brings the delegate into the signed-in or signed-out state and keeps it while the
// state stays the same, so cleanup() has to close the windows between rows. A last test follows
// the ring window of a meet while signed out.
const QString kPassword = QStringLiteral("routes test pass 2");
// Milliseconds. An upper limit for the polling checks, which go on as soon as their condition
// holds.
constexpr int kWait = 30000;
}  // namespace

// Qt Test runs the slots in the order declared here. With the rows sorted by state, the delegate
// is started three times in a full run: signed out, signed in, and signed out again for the ring
// test.
class tst_HubRoutes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void routes_data();
    void routes();
    void joiningClosesThatMeetsRingEvenSignedOut();

private:
    void launch(bool signedIn);
    // Runs the route or report called `name`; what it answered, when it answers.
    QVariant take(const QString& name);
    QStringList openedRoutes() const;
    static QList<QWidget*> webViews();

    // Members are destroyed in reverse order, so the delegate goes before the service, and the
    // service before the directory it works in.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<PZAppDelegate> m_delegate;
    // Has a meaning only while m_delegate is set; launch() compares the two together.
    bool m_signedIn = false;
};

void tst_HubRoutes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
    // The account must exist before launch(true) can sign in with it.
    QVERIFY(TestAccount::create(m_driver, "rory@routes.test", kPassword, "Rory", "Route").isValid());
}

// Runs even when initTestCase() failed, so the delegate may be missing. Otherwise it is told to
// terminate before it is destroyed, as in launch().
void tst_HubRoutes::cleanupTestCase()
{
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_delegate.reset();
}

void tst_HubRoutes::cleanup()
{
    // There is no delegate when launch() failed before creating one, for example at signing in.
    if (!m_delegate)
        return;
    // The hub closes its web windows without asking, meets included; the
    // next route starts from none.
    m_delegate->closeAllOpendWindow();
    // Closing may take some turns of the event loop. A view left over would fail a signed-out row,
    // which expects none, or satisfy a later row that opens the same route.
    QTRY_VERIFY_WITH_TIMEOUT(webViews().isEmpty(), kWait);
}

// Finds the views by class name through the meta-object, which also matches derived classes and
// needs no web engine header. Views in hidden windows are left out, so a page that is merely kept
// loaded does not count as opened.
QList<QWidget*> tst_HubRoutes::webViews()
{
    QList<QWidget*> views;
    for (QWidget* w : QApplication::allWidgets())
        if (w->inherits("QWebEngineView") && w->window()->isVisible())
            views.append(w);
    return views;
}

// Reuses the running delegate if it is already in the wanted state. Otherwise the old one is shut
// down first, and the stored session is settled before the new one starts, because the delegate
// picks its state up at launch.
void tst_HubRoutes::launch(bool signedIn)
{
    if (m_delegate && m_signedIn == signedIn)
        return;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_delegate.reset();
    // Without this, the session left by a signed-in run would still be there for a signed-out
    // start.
    QFile::remove(userDataFolder() + "/session.json");
    if (signedIn)
        QVERIFY(EarlierSession::signIn("rory@routes.test", kPassword, kWait));
    m_delegate = std::make_unique<PZAppDelegate>();
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
    m_signedIn = signedIn;
    // Expects state 2 when signed in and 0 when signed out, and waits, as signing in involves the
    // service.
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), signedIn ? 2 : 0, kWait);
}

// Returns the answer of the calls that give one and an invalid QVariant for the others, which lets
// the table tell "answers false" from "answers nothing". An unknown name aborts the run, so a
// misspelt row cannot pass unnoticed.
QVariant tst_HubRoutes::take(const QString& name)
{
    PZAppDelegate* d = m_delegate.get();
    // Routes.
    if (name == "openTimeline")
        return d->openTimeline();
    if (name == "openTopicWithBoardId")
        return d->openTopicWithBoardId("B1");
    if (name == "startChatWithEmail")
        d->startChatWithEmail("ann@routes.test");
    else if (name == "startMeetWithEmail")
        d->startMeetWithEmail("ann@routes.test");
    else if (name == "joinMeetWithSessionKey")
        d->joinMeetWithSessionKey("K1");
    else if (name == "openMeetModule")
        d->openMeetModule();
    else if (name == "openToDoWithBoardIdAndToDoSequence")
        d->openToDoWithBoardIdAndToDoSequence("B1", 7);
    else if (name == "openPageWithBoardIdAndPageSequence")
        d->openPageWithBoardIdAndPageSequence("B1", 3);
    else if (name == "openFeedWithBoardIdAndFeedSequence")
        d->openFeedWithBoardIdAndFeedSequence("B1", 5);
    else if (name == "openTeamWithTeamId")
        d->openTeamWithTeamId("T1");
    // Reports that take them.
    else if (name == "timeline openBoardId")
        return d->statusItemPopupViewControllerOpenBoardId(nullptr, "B2");
    else if (name == "timeline openTimeline")
        d->statusItemPopupViewControllerOpenTimeline(nullptr);
    else if (name == "timeline openModel")
        d->statusItemPopupViewControllerOpenModel(nullptr);
    else if (name == "timeline joinMeet")
        d->statusItemPopupViewControllerJoinMeetWithSessionKey(nullptr, "K2");
    else if (name == "top bar openTimeline")
        d->statusItemPopupTopViewControllerOpenTimeline(nullptr);
    else if (name == "notification openConversation")
        d->userNotificationCenterOpenConversationWithBoardId(nullptr, "B3");
    else if (name == "notification joinMeet")
        d->userNotificationCenterJoinMeet(nullptr, "K3");
    else if (name == "search startMeet")
        d->globalSearchResultViewControllerStartMeetWithEmail(nullptr, "ben@routes.test");
    else if (name == "search startChat")
        d->globalSearchResultViewControllerStartChatWithEmail(nullptr, "ben@routes.test");
    else if (name == "search openToDo")
        d->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(nullptr, "B4", 2);
    else if (name == "search openPage")
        d->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(nullptr, "B4", 9);
    else if (name == "search openFeed")
        d->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(nullptr, "B4", 4);
    else if (name == "search openTeam")
        d->globalSearchResultViewControllerOpenTeamWithTeamId(nullptr, "T2");
    else
        qFatal("no such route %s", qPrintable(name));
    return {};
}

QStringList tst_HubRoutes::openedRoutes() const
{
    QStringList routes;
    // The web client keeps its route after the # of the address, query included:
    // "#/timeline/B1?type=agent" gives "/timeline/B1?type=agent". Full decoding makes an address
    // with %40 compare equal to one with @.
    for (QWidget* view : webViews())
        routes.append(view->property("url").toUrl().fragment(QUrl::FullyDecoded));
    return routes;
}

void tst_HubRoutes::routes_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opens");  // the web client route, "" for nothing
    QTest::addColumn<QVariant>("answer");
    // Ids differ between the sources, such as B1 for direct calls and B3 for notifications, so a
    // report that passes on the wrong id shows up. To-do and page sequences become part of the
    // route, 7 as "seq=7" and 3 as "/3", while the feed rows expect the board alone.
    const QList<std::tuple<QString, QString, QVariant>> table = {
        {"openTimeline", "/timeline?header=1&type=agent", true},
        {"openTopicWithBoardId", "/timeline/B1?type=agent", true},
        {"startChatWithEmail", "/api.startChat?email=ann@routes.test&header=1&view=timeline&type=agent", {}},
        {"startMeetWithEmail", "/api.startMeet?email=ann@routes.test&header=1&type=agent", {}},
        {"joinMeetWithSessionKey", "/api.joinMeet/K1?header=1&type=agent", {}},
        {"openMeetModule", "/api.startMeet?header=1&type=agent", {}},
        {"openToDoWithBoardIdAndToDoSequence", "/timeline/B1?tab=tab_todo&seq=7&type=agent", {}},
        {"openPageWithBoardIdAndPageSequence", "/timeline/B1/3?type=agent", {}},
        {"openFeedWithBoardIdAndFeedSequence", "/timeline/B1?type=agent", {}},
        {"openTeamWithTeamId", "/api.team/T1?header=1&type=agent", {}},
        {"timeline openBoardId", "/timeline/B2?type=agent", true},
        {"timeline openTimeline", "/timeline?header=1&type=agent", {}},
        {"timeline openModel", "/api.startMeet?header=1&type=agent", {}},
        {"timeline joinMeet", "/api.joinMeet/K2?header=1&type=agent", {}},
        {"top bar openTimeline", "/timeline?header=1&type=agent", {}},
        {"notification openConversation", "/timeline/B3?type=agent", {}},
        {"notification joinMeet", "/api.joinMeet/K3?header=1&type=agent", {}},
        {"search startMeet", "/api.startMeet?email=ben@routes.test&header=1&type=agent", {}},
        {"search startChat", "/api.startChat?email=ben@routes.test&header=1&view=timeline&type=agent", {}},
        {"search openToDo", "/timeline/B4?tab=tab_todo&seq=2&type=agent", {}},
        {"search openPage", "/timeline/B4/9?type=agent", {}},
        {"search openFeed", "/timeline/B4?type=agent", {}},
        {"search openTeam", "/api.team/T2?header=1&type=agent", {}},
    };
    // Signed-out rows come first and are not mixed with the others, which saves restarting the
    // delegate for each row.
    for (const bool signedIn : {false, true}) {
        for (const auto& [name, opens, answer] : table) {
            // The true in the table only marks calls that answer. The value expected is the
            // sign-in state itself: openTimeline must answer false signed out and true signed in.
            const QVariant said = answer.isValid() ? QVariant(signedIn) : QVariant();
            QTest::addRow("%s, %s", signedIn ? "signed in" : "signed out", qPrintable(name))
                << signedIn << name << (signedIn ? opens : QString()) << said;
        }
    }
}

void tst_HubRoutes::routes()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, name);
    QFETCH(QString, opens);
    QFETCH(QVariant, answer);
    launch(signedIn);
    // Makes the call as well as checking its answer; the windows looked at below are its result.
    QCOMPARE(take(name), answer);
    if (opens.isEmpty()) {
        // Nothing opens, now or on a later turn.
        QCoreApplication::processEvents();
        QVERIFY(webViews().isEmpty());
        // Visible views are not the whole story: a web client that is loaded must not report
        // itself open either.
        QVERIFY(!m_delegate->webClient()->loaded() || !m_delegate->webClient()->loaded()->isOpened());
        return;
    }
    // Looks for the route among all visible views and waits, since the address appears only once
    // the page has begun to load.
    QTRY_VERIFY_WITH_TIMEOUT(openedRoutes().contains(opens), kWait);
}

// Joining opens nothing while signed out, but it must still take down the ring window of that
// meet, matched by session key.
void tst_HubRoutes::joiningClosesThatMeetsRingEvenSignedOut()
{
    launch(false);
    const CUserBoardPtr meet = CUserBoard::fromJson(
        QJsonObject{{"id", "B9"}, {"is_meet", true}, {"meet_started", true}, {"session_key", "K9"}, {"owner_id", "U1"}});
    m_delegate->setupRingWindowWithSessinKey(meet);
    // A QPointer turns null when the controller is destroyed, so the test can watch for that
    // without keeping the object alive.
    QPointer<PZMeetRingRequestWindowController> ring = m_delegate->meets()->ringWindowController();
    QVERIFY(ring);
    QVERIFY(ring->window()->isVisible());
    // Another meet's join leaves it; its own closes it.
    m_delegate->joinMeetWithSessionKey("K8");
    // The join with K8 does not match the ringing K9, so the very same controller must still be in
    // place.
    QCOMPARE(m_delegate->meets()->ringWindowController(), ring.data());
    m_delegate->joinMeetWithSessionKey("K9");
    // The reference is dropped at once, while the controller itself may be destroyed on a later
    // turn, hence the waiting check that follows.
    QVERIFY(!m_delegate->meets()->ringWindowController());
    QTRY_VERIFY_WITH_TIMEOUT(!ring, kWait);
    QVERIFY(webViews().isEmpty());
}

// Written out instead of using a Qt Test macro because the display has to be running before
// QApplication connects to it.
int main(int argc, char** argv)
{
    PrivateDisplay display;
    if (!display.start())
        return 1;
    int result = 0;
    {
        // Called before the QApplication is constructed; keep this order.
        PZWebEngineGraphics::deferUntilFirstWebPage();
        QApplication app(argc, argv);
        // Declared after the application and so destroyed before it, along with any delegate and
        // widgets it still owns.
        tst_HubRoutes test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_HubRoutes.moc"
