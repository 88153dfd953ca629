// Single sign-on under X11 with the web engine and ravelo-service: the page
// signs the application in, the return address never leaves the application,
// and a return address that nobody waits for is dropped.
#include "App/PZAppDelegate.h"
#include "App/PZSSOLoginWindowController.h"
#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "SDK/RiZevadoRED.h"
#include "Support/ServiceProcess.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

namespace {

class URLCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// A signed-out application on a fresh home folder, launched as at start-up.
struct SignedOutApp {
    QTemporaryDir home;
    std::unique_ptr<PZAppDelegate> app;
    SignedOutApp()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("RAVELO_DEFAULTS_FILE", (home.path() + "/defaults.ini").toUtf8());
        app = std::make_unique<PZAppDelegate>();
        app->applicationWillFinishLaunching();
        app->applicationDidFinishLaunching();
    }
    ~SignedOutApp()
    {
        if (app->binderSDK())
            app->binderSDK()->cleanup();
    }
    PZUserStoryWindowController* window() const { return app->userStoryWindowController(); }
    PZUserStoryViewController* view() const { return window()->userStoryViewController(); }
    PZSSOLoginWindowController* sso() const { return view()->ssoLoginWindowController(); }
    qint32 state() const { return app->binderSDK()->userState(); }
};

QVariant runScript(QWebEnginePage* page, const QString& script)
{
    QVariant out;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QTest::qWait(20);
    return out;
}

bool waitForPage(PZSSOLoginWindowController* sso, const QString& needle)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (sso && runScript(sso->webView()->page(), "document.body ? document.body.innerText : ''").toString().contains(needle))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void submit(PZSSOLoginWindowController* sso, const QString& email, const QString& password)
{
    const QString script = QString("document.getElementById('email').value = %1;"
                                   "document.getElementById('password').value = %2;"
                                   "document.getElementById('sso').submit(); true;")
                               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{email}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                    QString::fromUtf8(QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    runScript(sso->webView()->page(), script);
}

}  // namespace

class TestSSOLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The engine's sandbox refuses to start as root; users are never root.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QVERIFY(m_dir.isValid());
        m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service");
        QVERIFY(m_service->start());
        qputenv("RAVELO_SERVICE_URL", m_service->baseURL().toUtf8());
        QVERIFY(m_driver.connectTo(m_service->port()));
        const QJsonObject made = m_driver.call("driver.createAccount", {{"email", "sso@ravelo.test"}, {"password", "sso pass"},
                                                                      {"first_name", "Sso"}, {"last_name", "User"}});
        QCOMPARE(made.value("code").toInt(), 0);
        m_userId = made.value("result").toObject().value("user_id").toString();
        QVERIFY(!m_userId.isEmpty());
        QDesktopServices::setUrlHandler("plenzo-sso-login", &m_leaked, "open");
    }

    void cleanup() { QCOMPARE(m_leaked.urls.size(), 0); }

    void pageSignsIn()
    {
        SignedOutApp a;
        QVERIFY(a.window()->isWindowVisible());
        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(!a.window()->isWindowVisible());
        QVERIFY(a.sso() && a.sso()->isWaitingForReturn());
        QVERIFY(a.sso()->window()->isVisible());

        QVERIFY(waitForPage(a.sso(), "Single Sign On"));
        QTRY_COMPARE_WITH_TIMEOUT(a.sso()->window()->windowTitle(), QString("Single Sign On"), 5000);
        submit(a.sso(), "wrong@ravelo.test", "nope");
        // The page's own refusal stays in its window.
        QVERIFY(waitForPage(a.sso(), "Incorrect email or password."));
        QVERIFY(a.sso()->isWaitingForReturn());
        QCOMPARE(a.state(), 0);

        submit(a.sso(), "sso@ravelo.test", "sso pass");
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), 2, 20000);
        QVERIFY(a.app->isUserLogin);
        QVERIFY(!a.sso()->window()->isVisible());
        QVERIFY(!a.window()->isWindowVisible());
        const QJsonArray events = m_driver.result("driver.connectionEvents", {{"user_id", m_userId}}).value("events").toArray();
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().toObject().value("kind").toString(), QString("signed_in_sso"));
    }

    void returnNobodyWaitsForIsDropped()
    {
        SignedOutApp a;
        const QString token = m_driver.result("driver.issueSsoToken", {{"user_id", m_userId}}).value("token").toString();
        QVERIFY(!token.isEmpty());
        const QUrl forged("plenzo-sso-login://?c_user=" + m_userId + "&token=" + token);
        a.app->handleGetURLEvent(forged);
        QTest::qWait(1000);
        QCOMPARE(a.state(), 0);
        QVERIFY(a.window()->isWindowVisible());
        QVERIFY(!a.view()->loginProgressIndicator->isAnimating());
        QVERIFY(a.view()->loginButton->isEnabled());

        // Once the window waits, the same (still unused) token is taken, and only once.
        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(a.sso()->isWaitingForReturn());
        a.app->handleGetURLEvent(QUrl("plenzo-sso-login://?c_user=" + m_userId));
        QVERIFY(a.sso()->isWaitingForReturn());
        a.app->handleGetURLEvent(QUrl("https://example.invalid/?c_user=" + m_userId + "&token=" + token));
        QVERIFY(a.sso()->isWaitingForReturn());
        a.app->handleGetURLEvent(forged);
        QVERIFY(!a.sso()->isWaitingForReturn());
        QVERIFY(!a.sso()->window()->isVisible());
        // Back in front with the spinner until the answer; single sign-on stays usable.
        QVERIFY(a.window()->isWindowVisible());
        QVERIFY(a.view()->loginProgressIndicator->isAnimating());
        QVERIFY(!a.view()->loginButton->isEnabled());
        QVERIFY(a.view()->loginWithOtherButton->isEnabled());
        const QString second = m_driver.result("driver.issueSsoToken", {{"user_id", m_userId}}).value("token").toString();
        a.app->handleGetURLEvent(QUrl("plenzo-sso-login://?c_user=" + m_userId + "&token=" + second));
        QTRY_COMPARE_WITH_TIMEOUT(a.state(), 2, 10000);
        QTest::qWait(300);
        const QJsonArray events = m_driver.result("driver.connectionEvents", {{"user_id", m_userId}}).value("events").toArray();
        int signIns = 0;
        for (const QJsonValue& e : events)
            signIns += e.toObject().value("kind").toString() == "signed_in_sso" ? 1 : 0;
        QCOMPARE(signIns, 2);  // one here, one in pageSignsIn
    }

    void closingTheWindowBringsSignInBack()
    {
        SignedOutApp a;
        a.view()->showLoginErrorMessage("before");
        QTest::mouseClick(a.view()->loginWithOtherButton, Qt::LeftButton);
        QVERIFY(a.view()->loginErrorTextField->isHidden());
        QVERIFY(!a.window()->isWindowVisible());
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
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QString m_userId;
    URLCatcher m_leaked;
};

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSSOLoginWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PZSSOLoginWindow.moc"
