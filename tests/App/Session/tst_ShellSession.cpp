// The shell against ravelo-service: a restored session spins the status item
// until it is signed in; the service's sign-out and the user's logout bring
// the shell back to signed out; a lost connection spins again.
#include "App/PZAppDelegate.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZSearchField.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/Bundle.h"
#include "Platform/DockTile.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Popover.h"
#include "Platform/StatusItem.h"
#include "Platform/UserDefaults.h"
#include "Popup/HUStatusItemPopup.h"
#include "Popup/PZStatusItemPopupTopViewController.h"
#include "Preferences/PZPreferencesWindowController.h"
#include "Support/AlertAnswerer.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateHome.h"
#include "Support/EarlierSession.h"
#include "Support/ServiceProcess.h"
#include "Support/PrivateDisplay.h"
#include "Support/TestAccount.h"
#include "Transfer/PZUploadLocalWindowController.h"

#include "Modules/PZWebClientLoader.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Runs the shell's delegate in this process against one local service process that the tests
// share. launchSignedIn makes a fresh account through m_driver, caches a session for it on disk
// and launches the delegate, which restores that session; revoked sessions, dropped connections
// and failing calls are asked of the service through the same driver. Changes arrive
// asynchronously, so tests wait on userState, where 0 is signed out, 1 is being restored and 2 is
// signed in, before they judge the popup, menus and windows. cleanup ends the delegate and removes
// the cached session, so the next test starts signed out.
const QString kPassword = QStringLiteral("shell test pass 3");

}  // namespace

// QtTest runs the private slots itself: initTestCase once, cleanup after each test and after each
// data row. A slot whose name ends in _data supplies the rows for the slot named without that
// ending.
class tst_ShellSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void restoredSessionSpinsUntilSignedIn();
    void signOutByTheServiceClosesWhatSignedOutCloses();
    void signOutClosesThePreferences_data();
    void signOutClosesThePreferences();
    void logoutQuestion_data();
    void logoutQuestion();
    void failedLogoutKeepsTheUserSignedIn();
    void lostConnectionSpinsUntilReconnected();
    void quitWithoutTransfersAsksNothing();
    void routesActOnlyWhileSignedIn();
    void clickWhileSignedOutBringsTheSignInWindowBack();
    void unreadReportKeepsTheInMeetImage();
    void signingInDropsTheEarlierSearch();
    void reopenedPopoverShowsTheTimelinesHeight();
    void chosenFilesMeetTheLimitTheHubRead();

private:
    // Returns the user id and writes the new address through email, which must not be null.
    QString newAccount(QString* email);
    bool cacheSession(const QString& email);
    bool launchSignedIn(QString* userId = nullptr);
    void launch();

    // Declared before m_service, so it is destroyed after it: the service's folder lies inside
    // this one and must outlast the process.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    // Null until launch is called and again after cleanup, so at most one delegate lives at a
    // time.
    std::unique_ptr<PZAppDelegate> m_delegate;
    // Number of the last account made. It goes into both the address and the last name, which lets
    // a test work out the expected menu text.
    int m_accounts = 0;
};

void tst_ShellSession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
}

// The order matters. The delegate is told to terminate while it still exists, then destroyed, and
// only then is the session file removed, because quitting leaves that file in place and the next
// launch would restore it.
void tst_ShellSession::cleanup()
{
    // There is no delegate if the test failed before it launched one.
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_delegate.reset();
    QFile::remove(userDataFolder() + "/session.json");
    // Lets the event loop deliver what is still queued, deferred deletions included, before the
    // next test begins.
    QTest::qWait(50);
}

QString tst_ShellSession::newAccount(QString* email)
{
    *email = QStringLiteral("shell%1@example.test").arg(++m_accounts);
    return TestAccount::create(m_driver, *email, kPassword, "Ann", QStringLiteral("Lee %1").arg(m_accounts)).userId;
}

// Has to run before launch, since the delegate restores the session it finds on disk when it
// starts.
bool tst_ShellSession::cacheSession(const QString& email)
{
    return EarlierSession::signIn(email, kPassword);
}

// Follows the order of an application start and returns without waiting for the session to be
// restored. Callers wait for the state they need.
void tst_ShellSession::launch()
{
    m_delegate = std::make_unique<PZAppDelegate>();
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
}

// Returns false if the session could not be cached or the sign-in took longer than ten seconds, so
// callers wrap it in QVERIFY. userId may be null when the test has no need of it.
bool tst_ShellSession::launchSignedIn(QString* userId)
{
    QString email;
    const QString id = newAccount(&email);
    if (userId)
        *userId = id;
    if (!cacheSession(email))
        return false;
    launch();
    // Waits for both, because the popup may become enabled a little after the state changes.
    return QTest::qWaitFor([&] { return m_delegate->userState() == 2 && m_delegate->statusItemPopup()->isEnable(); },
                           10000);
}

// The cap is set before the launch so that the shell's first reading of it already gives 5000. The
// checks then follow one restore from state 1 to state 2.
void tst_ShellSession::restoredSessionSpinsUntilSignedIn()
{
    QString email;
    const QString userId = newAccount(&email);
    QVERIFY(cacheSession(email));
    m_driver.call("driver.setCap", {{"user_id", userId}, {"client_max_body_size", 5000}});
    // A slow restore, so the spinner is seen turning.
    m_driver.call("driver.armFault", {{"op", "session.resume"}, {"kind", "delay"}, {"ms", 900}});

    launch();
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    QVERIFY(popup);
    QVERIFY(popup->statusItem()->isVisible());
    // Compared at once, without waiting: the delayed resume holds the state at 1 for about 900 ms,
    // and the checks on the spinner have to fit into that time.
    QCOMPARE(m_delegate->userState(), 1);
    QVERIFY(popup->isRefreshing());
    QVERIFY(!popup->isEnable());
    // The counter belongs to the class and not to this popup, so it need not start at zero. Only a
    // change from this first reading shows that the spinner turns.
    const int first = HUStatusItemPopup::refreshCounter();
    QTRY_VERIFY_WITH_TIMEOUT(HUStatusItemPopup::refreshCounter() != first, 1000);
    QVERIFY(m_delegate->statusItemRefreshImages().contains(popup->shownImage()));
    QCOMPARE(m_delegate->statusItemRefreshImages().size(), 12);
    // While it spins a click opens nothing.
    popup->mouseDown();
    QVERIFY(!popup->popover()->isShown());

    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 2, 10000);
    QTRY_VERIFY(popup->isEnable());
    QVERIFY(!popup->isRefreshing());
    QCOMPARE(popup->shownImage(), Bundle::image("status_logo_black"));
    QVERIFY(m_delegate->isUserLogin());
    // m_accounts still holds the number of the account just made, so for the first account the
    // text is "Logout Ann Lee 1...".
    QCOMPARE(m_delegate->logoutMenuItem()->text(), QStringLiteral("Logout Ann Lee %1...").arg(m_accounts));
    // Nothing opens the menu here, so the enabled states are brought up to date by hand before
    // they are read.
    m_delegate->validateMenuItems();
    for (QAction* item : {m_delegate->preferenceMenuItem(), m_delegate->logoutMenuItem(), m_delegate->uploadFileMenuItem(),
                          m_delegate->captureScreenMenuItem(), m_delegate->recordScreenMenuItem(), m_delegate->meetMenuItem()})
        QVERIFY2(item->isEnabled(), qPrintable(item->text()));
    QVERIFY(!m_delegate->checkUpdatesMenuItem()->isVisible());
    // The cap is fetched from the service separately from the sign-in and may arrive after state
    // 2, hence the wait.
    QTRY_COMPARE(m_delegate->userCap(), quint64(5000));

    popup->mouseDown();
    QTRY_VERIFY(popup->popover()->isShown());
    popup->hidePopover();
}

// Unread count, dock badge, popover and About window are all put up first. Otherwise the checks
// after the sign-out would pass on things that had never been there.
void tst_ShellSession::signOutByTheServiceClosesWhatSignedOutCloses()
{
    QString userId;
    QVERIFY(launchSignedIn(&userId));
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    m_delegate->updateDockBadgeWithUnreadFeedCount(3);
    m_delegate->updateMenuLogoWithUnreadFeedCont(3, false);
    QCOMPARE(popup->text(), QStringLiteral("3"));
    QVERIFY(m_delegate->dockTile()->isBadgeVisible());
    popup->showPopover();
    QVERIFY(QTest::qWaitForWindowExposed(popup->popover()));
    m_delegate->aboutMenuClick();
    // A QPointer turns null if the window is deleted, so the later check fails cleanly instead of
    // reading freed memory.
    QPointer<PZAboutWindowController> about = m_delegate->aboutWindowController();

    // The session ends on the service's side. Nothing in the shell asked for it, so no logout
    // question is involved.
    m_driver.call("driver.revokeSessions", {{"user_id", userId}});
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 0, 10000);
    QTRY_VERIFY(!popup->isEnable());
    QVERIFY(!popup->popover()->isShown());
    QVERIFY(!popup->isRefreshing());
    QCOMPARE(popup->text(), QString());
    // The image set on the popup is still the black logo. Only the image shown turns grey, because
    // the popup is disabled.
    QCOMPARE(popup->image(), Bundle::image("status_logo_black"));
    QCOMPARE(popup->shownImage(), Bundle::image("status_logo_grey"));
    QVERIFY(!m_delegate->dockTile()->isBadgeVisible());
    QCOMPARE(m_delegate->dockTile()->badgeCount(), 0);
    QCOMPARE(m_delegate->logoutMenuItem()->text(), QStringLiteral("Logout"));
    QVERIFY(!m_delegate->isUserLogin());
    // The about window stays.
    QVERIFY(about && about->isVisible());
    m_delegate->validateMenuItems();
    QVERIFY(!m_delegate->logoutMenuItem()->isEnabled());
    QVERIFY(!m_delegate->captureScreenMenuItem()->isEnabled());
    QVERIFY(m_delegate->aboutMenuItem()->isEnabled());
    // A click while signed out opens nothing.
    popup->mouseDown();
    QVERIFY(!popup->popover()->isShown());
}

void tst_ShellSession::signOutClosesThePreferences_data()
{
    QTest::addColumn<bool>("byTheService");
    QTest::newRow("its own Logout") << false;
    QTest::newRow("the service ends the session") << true;
}

// Both ways out must end alike: the sign-in window is there and the preferences window is deleted,
// not merely hidden.
void tst_ShellSession::signOutClosesThePreferences()
{
    QFETCH(bool, byTheService);
    QString userId;
    QVERIFY(launchSignedIn(&userId));
    m_delegate->preferencesMenuClick();
    QPointer<PZPreferencesWindowController> preferences = m_delegate->preferencesWindowController();
    QVERIFY(preferences);
    QVERIFY(QTest::qWaitForWindowExposed(preferences));
    // Waits until the account's address is shown, so the window really holds something of the
    // account when the session ends.
    QTRY_VERIFY_WITH_TIMEOUT(!preferences->userEmailTextField->text().isEmpty(), 10000);

    // Declared outside the branch because it has to live on through the wait for state 0. It stays
    // null when the service ends the session, as no question is expected then.
    std::unique_ptr<AlertAnswerer> alert;
    if (byTheService) {
        m_driver.call("driver.revokeSessions", {{"user_id", userId}});
    } else {
        // Set up before the click, since a modal question would keep the click from returning
        // until someone answers it.
        alert = std::make_unique<AlertAnswerer>(PZAlertBlocks::kFirstButtonReturn);
        QTest::mouseClick(preferences->rightButton, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 0, 10000);
    QVERIFY(m_delegate->userStoryWindowController());
    // Nothing of the account that went stays over the sign-in window.
    QVERIFY(!m_delegate->preferencesWindowController());
    // The delegate dropping its pointer is not enough. The window may be deleted a little later,
    // so its own QPointer is awaited.
    QTRY_VERIFY(!preferences);
    // Goes through the top-level widgets to catch a second preferences window, which neither of
    // the two pointers would reveal.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<PZPreferencesWindowController*>(w), "a preferences window is left");
}

void tst_ShellSession::logoutQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("stateAfter");
    // Button codes count up from kFirstButtonReturn, so Cancel, the second button, is that value
    // plus one. Logout must end in state 0, while Cancel must stay in state 2.
    QTest::newRow("Logout") << int(PZAlertBlocks::kFirstButtonReturn) << 0;
    QTest::newRow("Cancel") << int(PZAlertBlocks::kFirstButtonReturn + 1) << 2;
}

void tst_ShellSession::logoutQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, stateAfter);
    QVERIFY(launchSignedIn());
    // Checked beforehand so that the missing file after Logout proves it was removed and not that
    // it never existed.
    QVERIFY(QFile::exists(userDataFolder() + "/session.json"));

    AlertAnswerer alert(answer);
    m_delegate->logoutMenuClick();
    // Read straight after the click, without a wait: the question has been asked and answered by
    // the time logoutMenuClick returns.
    QCOMPARE(alert.message, QStringLiteral("Do you want to logout?"));
    QCOMPARE(alert.buttons, (QStringList{"Logout", "Cancel"}));
    if (stateAfter == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 0, 10000);
        QTRY_VERIFY(!m_delegate->statusItemPopup()->isEnable());
        QVERIFY(!m_delegate->isUserLogin());
        QCOMPARE(m_delegate->logoutMenuItem()->text(), QStringLiteral("Logout"));
        QVERIFY(!m_delegate->userProfileModel());
        QVERIFY(!QFile::exists(userDataFolder() + "/session.json"));
    } else {
        // A cancelled logout gives no event to wait for, so a sign-out that must not come is given
        // half a second to show itself.
        QTest::qWait(500);
        QCOMPARE(m_delegate->userState(), 2);
        QVERIFY(m_delegate->statusItemPopup()->isEnable());
        QVERIFY(m_delegate->isUserLogin());
    }
}

// The armed fault makes the service answer the logout with code 500. The fault is spent on that
// one call, which is why the second try succeeds without disarming anything.
void tst_ShellSession::failedLogoutKeepsTheUserSignedIn()
{
    QVERIFY(launchSignedIn());
    // Kept because the text carries the user's name. A shell that had gone over to signed out
    // would show plain "Logout".
    const QString title = m_delegate->logoutMenuItem()->text();
    m_driver.call("driver.armFault", {{"op", "session.logout"}, {"kind", "fail"}, {"code", 500}, {"message", "down"}});
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    m_delegate->logoutMenuClick();
    // The state is expected to stay the same, so the test waits a fixed time and not for a change.
    QTest::qWait(800);
    QCOMPARE(m_delegate->userState(), 2);
    QVERIFY(m_delegate->statusItemPopup()->isEnable());
    QCOMPARE(m_delegate->logoutMenuItem()->text(), title);
    QVERIFY(m_delegate->userProfileModel());

    // And the next try goes through.
    AlertAnswerer again(PZAlertBlocks::kFirstButtonReturn);
    m_delegate->logoutMenuClick();
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 0, 10000);
}

void tst_ShellSession::lostConnectionSpinsUntilReconnected()
{
    QString userId;
    QVERIFY(launchSignedIn(&userId));
    // Observing starts only after the sign-in is complete, so notifications from the first
    // connection do not take the first places in the list.
    QObject observer;
    QStringList posted;
    for (const char* name : {"kNetworkConnectedNotification", "kNetworkDisconnectedNotification"})
        NotificationCenter::defaultCenter()->addObserver(&observer, QString::fromLatin1(name),
                                                         [&posted](const Notification& n) { posted << n.name; });
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    m_driver.call("driver.dropConnections", {{"user_id", userId}});
    QTRY_VERIFY_WITH_TIMEOUT(popup->isRefreshing(), 10000);
    // value returns an empty string when the list is too short, so a missing notification fails
    // the comparison and does not read past the end. Place 0 must be the loss and place 1 the
    // return.
    QCOMPARE(posted.value(0), QStringLiteral("kNetworkDisconnectedNotification"));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isRefreshing(), 15000);
    QCOMPARE(posted.value(1), QStringLiteral("kNetworkConnectedNotification"));
    QCOMPARE(m_delegate->userState(), 2);
    QVERIFY(popup->isEnable());
}

// Unlike a logout, quitting lets go of the SDK and the profile but keeps the cached session.
void tst_ShellSession::quitWithoutTransfersAsksNothing()
{
    QVERIFY(launchSignedIn());
    QCOMPARE(m_delegate->applicationShouldTerminate(), PZAppDelegate::TerminateReply::TerminateNow);
    // cleanup still calls applicationWillTerminate on this delegate afterwards, so that call has
    // to cope with an SDK that is already gone.
    m_delegate->terminate();
    QVERIFY(!m_delegate->binderSDK());
    QVERIFY(!m_delegate->userProfileModel());
    // The cached session stays for the next start.
    QVERIFY(QFile::exists(userDataFolder() + "/session.json"));
}

void tst_ShellSession::routesActOnlyWhileSignedIn()
{
    // No session has been cached, so this launch comes to rest in state 0.
    launch();
    QTRY_COMPARE(m_delegate->userState(), 0);
    // Signed out: nothing opens, and the row that asked keeps its unread messages.
    QVERIFY(!m_delegate->openTopicWithBoardId(QStringLiteral("B1")));
    m_delegate->joinMeetWithSessionKey(QStringLiteral("K1"));
    QVERIFY(!m_delegate->webClient()->loaded());
    // Called by hand to end the signed-out delegate before launchSignedIn makes another. QtTest
    // runs it once more after the test.
    cleanup();

    QVERIFY(launchSignedIn());
    // No board B1 was created. The result tells that the route was taken up, not that such a board
    // exists.
    QVERIFY(m_delegate->openTopicWithBoardId(QStringLiteral("B1")));
}

void tst_ShellSession::clickWhileSignedOutBringsTheSignInWindowBack()
{
    launch();
    QTRY_COMPARE(m_delegate->userState(), 0);
    PZUserStoryWindowController* window = m_delegate->userStoryWindowController();
    QVERIFY(window);
    QTRY_VERIFY(window->isWindowVisible());
    // Closing the window leaves the user signed out with nothing on the screen, and a click on the
    // status item has to bring it back.
    window->close();
    QVERIFY(!window->isWindowVisible());

    m_delegate->statusItemPopup()->mouseDown();
    // The controller is asked for anew on each try, because the delegate may show a different
    // window from the one closed above.
    QTRY_VERIFY(m_delegate->userStoryWindowController() && m_delegate->userStoryWindowController()->isWindowVisible());
    QVERIFY(!m_delegate->statusItemPopup()->popover()->isShown());
}

// The delegate's callbacks are called directly with null senders, so neither a meet nor real
// unread messages are needed.
void tst_ShellSession::unreadReportKeepsTheInMeetImage()
{
    QVERIFY(launchSignedIn());
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    m_delegate->webContentManagerDidEnterMeet(nullptr);
    QCOMPARE(popup->shownImage(), Bundle::image("status_logo_yellow"));
    // During a meet the count of 4 reaches the dock badge only. The status item keeps the yellow
    // image and an empty text.
    m_delegate->statusItemPopupViewControllerUnreadCount(nullptr, 4);
    QCOMPARE(popup->shownImage(), Bundle::image("status_logo_yellow"));
    QCOMPARE(popup->text(), QString());
    QVERIFY(m_delegate->dockTile()->isBadgeVisible());

    m_delegate->webContentManagerDidLeaveMeet(nullptr);
    // The same count is reported again after the meet, and now it does show as "4" beside the
    // black logo.
    m_delegate->statusItemPopupViewControllerUnreadCount(nullptr, 4);
    QCOMPARE(popup->shownImage(), Bundle::image("status_logo_black"));
    QCOMPARE(popup->text(), QStringLiteral("4"));
}

int main(int argc, char** argv)
{
    // Started before QApplication, which connects to the display in its constructor, and declared
    // first so that it outlives the application.
    PrivateDisplay display;
    if (!display.start())
        return 1;
    // As the application does: the web client's module finds the engine's GL set up.
    PZWebEngineGraphics::deferUntilFirstWebPage();
    QApplication app(argc, argv);
    tst_ShellSession test;
    return QTest::qExec(&test, argc, argv);
}

void tst_ShellSession::signingInDropsTheEarlierSearch()
{
    QVERIFY(launchSignedIn());
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    auto* top = popup->popover()->findChild<PZStatusItemPopupTopViewController*>();
    QVERIFY(top);
    top->enterSearchMode();
    QTest::keyClicks(top->searchField(), "plans");
    // The search key follows the typed text with a delay, so it may be read only once no query is
    // pending.
    QTRY_VERIFY(!top->queryPending());
    QCOMPARE(top->searchContentKey(), QStringLiteral("plans"));
    // The SDK reports the signed-in state again, as after a new sign-in.
    m_delegate->onUserStateChanged(2);
    QCOMPARE(top->searchContentKey(), QString());
    QCOMPARE(top->searchField()->text(), QString());
}

// A search makes the popover the search panel's height; closed and opened
// again, it is back at the timeline's.
void tst_ShellSession::reopenedPopoverShowsTheTimelinesHeight()
{
    QString me;
    QVERIFY(launchSignedIn(&me));
    // Eight boards, "plans 0" to "plans 7", match the word typed below, so the search has results
    // to show. A board whose id comes back empty fails the test here.
    for (int i = 0; i < 8; ++i)
        QVERIFY(!m_driver.result("driver.createBoard", {{"user_id", me}, {"name", QStringLiteral("plans %1").arg(i)}})
                     .value("board_id")
                     .toString()
                     .isEmpty());
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    auto* top = popup->popover()->findChild<PZStatusItemPopupTopViewController*>();
    QVERIFY(top);
    popup->showPopover();
    QTRY_VERIFY(popup->popover()->isShown());
    QVERIFY(QTest::qWaitForWindowExposed(popup->popover()));
    // Measured before the search and compared again at the very end.
    const int timelineHeight = popup->popover()->height();
    top->enterSearchMode();
    QTest::keyClicks(top->searchField(), "plans");
    QTRY_VERIFY(!top->queryPending());
    // The height has to change first. If it did not, the last comparison would hold even if
    // reopening put nothing back.
    QTRY_VERIFY_WITH_TIMEOUT(popup->popover()->height() != timelineHeight, 10000);
    popup->hidePopover();
    QTRY_VERIFY(!popup->popover()->isShown());
    popup->showPopover();
    QTRY_VERIFY(popup->popover()->isShown());
    QCOMPARE(top->showMode(), qint64(PZStatusItemPopupTopViewController::ShowModeTimeline));
    QCOMPARE(popup->popover()->height(), timelineHeight);
}

// The hub's Upload File window checks chosen files against the limit the hub
// read for the signed-in user.
void tst_ShellSession::chosenFilesMeetTheLimitTheHubRead()
{
    constexpr qint64 kMiB = 1024 * 1024;
    QString email;
    const QString userId = newAccount(&email);
    QVERIFY(cacheSession(email));
    // The limit is 2 * 1048576 = 2097152 bytes. A double holds that number exactly, so the shell
    // must read back the same value.
    m_driver.call("driver.setCap", {{"user_id", userId}, {"client_max_body_size", double(2 * kMiB)}});
    launch();
    // Waits for the cap before any file is chosen, so the refusal below comes from a limit already
    // known.
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userCap(), quint64(2 * kMiB), 10000);
    QFile big(m_dir.filePath("three.bin"));
    // 3 MiB is 3145728 bytes, one MiB over the limit.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.write(QByteArray(3 * kMiB, 'x')) == 3 * kMiB);
    // Closing flushes what is buffered, so the upload window finds the full size on disk.
    big.close();

    m_delegate->uploadFileMenuClick();
    PZUploadLocalWindowController* upload = m_delegate->uploadLocalWindowController();
    QVERIFY(upload);
    QTRY_VERIFY(upload->openPanel());
    QFileDialog* panel = upload->openPanel();
    panel->setDirectory(m_dir.path());
    // This is the object name of the line edit in Qt's own file dialog. A native dialog has no
    // such child, and the check below would fail.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(QStringLiteral("three.bin"));
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();
    const QString refusal = QStringLiteral("You have exceeded the limit on file size, maxsize is 2 mb");
    // Finds the visible alert with exactly this text, or returns null. It serves first as the
    // condition to wait for and then to reach the button.
    const auto refused = [&] {
        for (PZAlertBlocks* alert : upload->window()->findChildren<PZAlertBlocks*>())
            if (alert->isVisible() && alert->text() == refusal)
                return alert;
        return static_cast<PZAlertBlocks*>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(refused(), 10000);
    QVERIFY(!upload->isWaitingForLimit());
    QVERIFY(upload->filesArray().isEmpty());
    refused()->buttonWithCode(PZAlertBlocks::kFirstButtonReturn)->click();
    // Answering the refusal opens the panel again, so it is fetched anew. Rejecting that one hides
    // the upload window.
    QTRY_VERIFY(upload->openPanel());
    upload->openPanel()->reject();
    QTRY_VERIFY(!upload->window()->isVisible());
}

#include "tst_ShellSession.moc"
