// Single sign-on under X11 with the web engine and ravelo-service: the page
// signs the application in, the return address never leaves the application,
// and a return address that nobody waits for is dropped.
#include "App/PZAppDelegate.h"
#include "SignIn/PZSSOLoginWindowController.h"
#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Platform/URLEventSource.h"
#include "SDK/RiZevadoRED.h"
#include "Support/LocalServiceStart.h"
#include "Support/PageScript.h"
#include "Support/PrivateHome.h"
#include "Support/SignedOutShell.h"
#include "Support/ServiceProcess.h"
#include "Support/TestAccount.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

namespace {

// Takes the place of the desktop's handler for the sign-on scheme and keeps every address it is
// given. QDesktopServices calls the slot by its name, so open has to stay a slot that takes one
// QUrl.
class URLCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// A signed-out application on a fresh home folder, launched as at start-up.
struct SignedOutApp : SignedOutShell {
    // The cast is unchecked and passes null through, so callers test the pointer where the window
    // may not exist yet.
    PZSSOLoginWindowController* sso() const { return static_cast<PZSSOLoginWindowController*>(view()->ssoLoginWindowController()); }
};

// Polls the page's visible text about every 100 ms until the needle shows up or 20 seconds have
// passed. A null controller is not an error here: it runs out the full time and gives false.
bool waitForPage(PZSSOLoginWindowController* sso, const QString& needle)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        // A page that is still loading may have no body yet, and the script then answers with an
        // empty text instead of failing.
        if (sso && PageScript::run(sso->webView()->page(), "document.body ? document.body.innerText : ''").toString().contains(needle))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Fills in the form by element id and submits it from script, so no focus or key events are
// needed. It returns without waiting for the answer; follow it with waitForPage or a wait on the
// application's state.
void submit(PZSSOLoginWindowController* sso, const QString& email, const QString& password)
{
    // A one-element JSON array gives the quoting for script: a@b becomes ["a@b"], and cutting the
    // first and last character leaves "a@b" with its quotes. Both values go into one arg call, so
    // a %2 inside the email is not replaced by the password.
    const QString script = QString("document.getElementById('email').value = %1;"
                                   "document.getElementById('password').value = %2;"
                                   "document.getElementById('sso').submit(); true;")
                               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{email}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                    QString::fromUtf8(QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    PageScript::run(sso->webView()->page(), script);
}

}  // namespace

// One service and one account serve all the cases, while each case builds its own SignedOutApp. A
// return address reaches the application either through handleGetURLEvent, as from outside, or
// through a navigation in the sign-on page; only the second way may sign in.
class tst_PZSSOLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The engine's sandbox refuses to start as root; users are never root.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QVERIFY(m_dir.isValid());
        // Sets up both the service and the driver connection, which the account below and the
        // cases' tokens are made through.
        QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
        m_userId = TestAccount::create(m_driver, "sso@ravelo.test", "sso pass", "Sso", "User").userId;
        QVERIFY(!m_userId.isEmpty());
        // The handler holds for the whole process, so an address that the application passes to
        // the desktop ends up in m_leaked.
        QDesktopServices::setUrlHandler("plenzo-sso-login", &m_leaked, "open");
    }

    // Runs after each case, and the list is never emptied: one leaked address fails its own case
    // and those after it.
    void cleanup() { QCOMPARE(m_leaked.urls.size(), 0); }

    void pageSignsIn()
    {
        SignedOutApp a;
        QVERIFY(a.window()->isWindowVisible());
        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(!a.window()->isWindowVisible());
        // The existence test comes first, since the window is made on demand and the cast lets
        // null through.
        QVERIFY(a.sso() && a.sso()->isWaitingForReturn());
        QVERIFY(a.sso()->window()->isVisible());

        QVERIFY(waitForPage(a.sso(), "Single Sign On"));
        QTRY_COMPARE_WITH_TIMEOUT(a.sso()->window()->windowTitle(), QString("Single Sign On"), 5000);
        submit(a.sso(), "wrong@ravelo.test", "nope");
        // The page's own refusal stays in its window.
        QVERIFY(waitForPage(a.sso(), "Incorrect email or password."));
        QVERIFY(a.sso()->isWaitingForReturn());
        QCOMPARE(a.state(), 0);

        // Submits from the page that has just refused, so that page must still carry the form
        // under the same ids.
        submit(a.sso(), "sso@ravelo.test", "sso pass");
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), 2, 20000);
        QVERIFY(a.app->isUserLogin());
        QVERIFY(!a.sso()->window()->isVisible());
        QVERIFY(!a.window()->isWindowVisible());
        // The service's own record tells how the sign-in came about, which state 2 alone does not.
        // Only the last event counts, as the cases share the account.
        const QJsonArray events = m_driver.result("driver.connectionEvents", {{"user_id", m_userId}}).value("events").toArray();
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().toObject().value("kind").toString(), QString("signed_in_sso"));
    }

    void returnNobodyWaitsForIsDropped()
    {
        SignedOutApp a;
        // The token is a real one, so a drop can't be put down to bad credentials.
        const QString token = m_driver.result("driver.issueSsoToken", {{"user_id", m_userId}}).value("token").toString();
        QVERIFY(!token.isEmpty());
        a.app->handleGetURLEvent(QUrl("plenzo-sso-login://?c_user=" + m_userId + "&token=" + token));
        // Nothing signals that an address was dropped, so the case gives a wrong sign-in a second
        // to show itself.
        QTest::qWait(1000);
        QCOMPARE(a.state(), 0);
        QVERIFY(a.window()->isWindowVisible());
        QVERIFY(!a.view()->loginProgressIndicator->isAnimating());
        QVERIFY(a.view()->loginButton->isEnabled());
    }

    // Another program launches us with another account's return while the
    // sign-on window waits: the window comes to the front, nobody signs in.
    void secondLaunchNeverSignsIn()
    {
        SignedOutApp a;
        URLEventSource events(m_dir.path() + "/instance");
        // This process has to own the socket first; otherwise the program started below would find
        // nobody to hand its address to.
        QCOMPARE(events.claim(QString()), URLEventSource::Claim::Primary);
        connect(&events, &URLEventSource::urlReceived, a.app.get(),
                [&a](const QString& text) { a.app->handleGetURLEvent(QUrl(text)); });
        int received = 0;
        // Slots run in the order they were connected, so once this count is 1 the application has
        // already been given the address. It tells a dropped address from one that never arrived.
        connect(&events, &URLEventSource::urlReceived, this, [&received] { ++received; });

        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(a.sso()->isWaitingForReturn());
        QVERIFY(waitForPage(a.sso(), "Single Sign On"));
        // Even with this window's own state the outside path is no way in.
        const QString token = m_driver.result("driver.issueSsoToken", {{"user_id", m_userId}}).value("token").toString();
        const QString forged = "plenzo-sso-login://?c_user=" + m_userId + "&token=" + token + "&state=" + a.sso()->returnState();
        QWidget other;
        other.show();
        other.activateWindow();

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RAVELO_INSTANCE_SOCKET", events.socketPath());
        // The second program shares only the socket with this one; its settings and data stay in a
        // home of their own.
        const QString home = m_dir.path() + "/second-home";
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("RAVELO_DEFAULTS_FILE", home + "/defaults.ini");
        second.setProcessEnvironment(env);
        second.start(RAVELO_APP_PATH, {forged});
        QVERIFY(second.waitForStarted());
        // The wait keeps this process's event loop turning, which it needs to answer the second
        // program over the socket. A blocking waitForFinished would stall both.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received, 1, 10000);

        QTest::qWait(1000);
        QCOMPARE(a.state(), 0);
        QVERIFY(a.sso()->isWaitingForReturn());
        QVERIFY(a.sso()->window()->isVisible());
        QVERIFY(!a.view()->loginProgressIndicator->isAnimating());
    }

    // The page's own return counts only with this window's state: one made for
    // another sign-on (or none) is dropped, and the window keeps waiting.
    void pageReturnNeedsThisWindowsState()
    {
        SignedOutApp a;
        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(waitForPage(a.sso(), "Single Sign On"));
        QVERIFY(a.sso()->loginPageURL().query().contains("state=" + a.sso()->returnState()));
        QVERIFY(a.sso()->returnState().size() >= 22);
        // Gets a new token for each try, so a refusal can't come from a token used before. A null
        // state leaves the parameter out altogether.
        auto goTo = [&](const QString& state) {
            const QString token = m_driver.result("driver.issueSsoToken", {{"user_id", m_userId}}).value("token").toString();
            QString url = "plenzo-sso-login://?c_user=" + m_userId + "&token=" + token;
            if (!state.isNull())
                url += "&state=" + state;
            PageScript::run(a.sso()->webView()->page(), "location.href = " + QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1) + "; true;");
        };
        goTo(QString());
        goTo("another-sign-ons-state-1234");
        // The right state given twice, as state=S&state=S, is refused as well.
        goTo(a.sso()->returnState() + "&state=" + a.sso()->returnState());
        QTest::qWait(1500);
        QCOMPARE(a.state(), 0);
        QVERIFY(a.sso()->isWaitingForReturn());

        // The same kind of address with the right state signs in, which shows that the tries above
        // failed on their state alone.
        goTo(a.sso()->returnState());
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), 2, 20000);
        QVERIFY(!a.sso()->window()->isVisible());
    }

    void closingTheWindowBringsSignInBack()
    {
        SignedOutApp a;
        // Leaves an old error on the form, so the check after the click proves that starting a
        // sign-on hides it.
        a.view()->showLoginErrorMessage("before");
        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(a.view()->loginErrorTextField->isHidden());
        QVERIFY(!a.window()->isWindowVisible());
        // The checks that follow don't wait, so the sign-in window must be back by the time close
        // returns.
        a.sso()->window()->close();
        QVERIFY(a.window()->isWindowVisible());
        QVERIFY(a.view()->loginButton->isEnabled());
        QVERIFY(!a.view()->loginProgressIndicator->isAnimating());
        const QString token = m_driver.result("driver.issueSsoToken", {{"user_id", m_userId}}).value("token").toString();
        a.app->handleGetURLEvent(QUrl("plenzo-sso-login://?c_user=" + m_userId + "&token=" + token));
        QTest::qWait(500);
        QCOMPARE(a.state(), 0);
    }

private:
    // Declared first and so destroyed last: the service keeps its files in this folder and has to
    // be gone before it is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QString m_userId;
    URLCatcher m_leaked;
};

int main(int argc, char* argv[])
{
    // The web engine needs shared OpenGL contexts, and Qt takes this attribute only before the
    // application object exists, hence a main of its own.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_PZSSOLoginWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PZSSOLoginWindow.moc"
