// Facebook and Google sign-in under X11 with the web engine and ravelo-service,
// whose stand-in providers serve the authorize pages and the token endpoint.
#include "App/PZAppDelegate.h"
#include "SignIn/PZFacebookAuthorizeWindowController.h"
#include "SignIn/PZOAuthSignInWindowController.h"
#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "SDK/RiZevadoRED.h"
#include "Support/PageScript.h"
#include "Support/PrivateHome.h"
#include "Support/SignedOutShell.h"
#include "Support/ServiceProcess.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

namespace {

// Drives both sign-in routes from the button click to the resulting app state, against a service
// started once for the whole run. initTestCase starts that service, points the app at it through
// environment variables and registers the account and both provider clients, so it has to finish
// before a SignedOutApp is built. A test then makes its own app, clicks a provider button, fills
// in the page by script and looks at the windows, the state and the account's connection events.
// Account and service are shared between tests, so events are counted from where a test began.
const QString kFacebookApp = QStringLiteral("104857600012345");
const QString kGoogleClient = QStringLiteral("123456789012-testclientabcdefghijklmnopqrstuv.apps.example.test");
const QString kGoogleSecret = QStringLiteral("test_secret_0123456789ab");
// The same text goes to the app through the environment and to the service at registration, so
// both sides agree on the redirect.
const QString kGoogleRedirect = QStringLiteral("http://127.0.0.1:9/oauth2callback");

// Adds typed access to the two provider windows. The casts are unchecked, so the view must hold
// exactly these types; a null pointer stays null, which lets tests check for a window after the
// click.
struct SignedOutApp : SignedOutShell {
    PZFacebookAuthorizeWindowController* facebook() const { return static_cast<PZFacebookAuthorizeWindowController*>(view()->facebookAuthorizeWindowController()); }
    PZOAuthSignInWindowController* google() const { return static_cast<PZOAuthSignInWindowController*>(view()->googleSignInWindowController()); }
};

// Polls for up to 20 seconds while events keep running, so the page can load in the meantime. A
// document without a body yet counts as empty text, and a null view simply runs into the timeout
// and gives false.
bool waitForText(QWebEngineView* view, const QString& needle)
{
    return QTest::qWaitFor([&] {
        return view && PageScript::run(view->page(), "document.body ? document.body.innerText : ''").toString().contains(needle);
    },
                           20000);
}

// Turns text into a quoted JavaScript literal by writing it as a one-element JSON array and
// cutting off the brackets: a"b becomes ["a\"b"] and then "a\"b", with the quotes included.
QString jsString(const QString& s)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Fills in the form and clicks one of its two buttons. It does not wait for the outcome, so the
// caller must first see the page with waitForText and afterwards poll for the result.
void answer(QWebEngineView* view, const QString& email, const QString& password, bool allow = true)
{
    // All three values go in with a single arg call, so a %2 or %3 inside the email or password is
    // left alone; chained calls would replace it.
    PageScript::run(view->page(), QString("document.getElementById('email').value = %1;"
                                          "document.getElementById('password').value = %2;"
                                          "document.getElementById('%3').click(); true;")
                                      .arg(jsString(email), jsString(password), allow ? "allow" : "deny"));
}

}  // namespace

class tst_ProviderSignIn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void facebookSignsIn();
    void facebookRefusalLeavesBothWindowsClosed();
    void facebookAnswerOfAnotherRequestIsDropped();
    void facebookClosedByHandBringsSignInBack();
    void refusedTokenIsShownInTheSignInWindow();
    void googleSignsIn();
    void googleFailureIsShown_data();
    void googleFailureIsShown();

private:
    // These helpers are not slots, so Qt Test does not run them as tests.
    QStringList signInKinds();
    void registerGoogle(const QString& secret);

    // Members are destroyed in reverse order, so the service object goes before the directory it
    // works in is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QString m_userId;
    const QString m_email = QStringLiteral("provider@ravelo.test");
    const QString m_password = QStringLiteral("provider pass");
};

// The order matters: the port is known only after the service has started, and the addresses in
// the environment are built from it. A failed check here makes Qt Test skip the tests.
void tst_ProviderSignIn::initTestCase()
{
    // The engine's sandbox refuses to start as root; users are never root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QVERIFY(m_dir.isValid());
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service");
    QVERIFY(m_service->start());
    const QString base = m_service->baseURL();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_service->port());
    qputenv("RAVELO_SERVICE_URL", base.toUtf8());
    qputenv("RAVELO_FACEBOOK_CLIENT_ID", kFacebookApp.toUtf8());
    qputenv("RAVELO_FACEBOOK_GRAPH_URL", base.toUtf8());
    qputenv("RAVELO_FACEBOOK_WEB_HOST", host.toUtf8());
    qputenv("RAVELO_GOOGLE_CLIENT_ID", kGoogleClient.toUtf8());
    qputenv("RAVELO_GOOGLE_CLIENT_SECRET", kGoogleSecret.toUtf8());
    qputenv("RAVELO_GOOGLE_AUTHORIZE_URL", (base + "/o/oauth2/auth").toUtf8());
    qputenv("RAVELO_GOOGLE_TOKEN_URL", (base + "/o/oauth2/token").toUtf8());
    qputenv("RAVELO_GOOGLE_REDIRECT_URL", kGoogleRedirect.toUtf8());
    QVERIFY(m_driver.connectTo(m_service->port()));
    const QJsonObject made = m_driver.call("driver.createAccount", {{"email", m_email}, {"password", m_password}, {"first_name", "Pro"}, {"last_name", "Vider"}});
    QCOMPARE(made.value("code").toInt(), 0);
    // Later tests use this id to read the account's events and to have a token issued for it.
    m_userId = made.value("result").toObject().value("user_id").toString();
    const QJsonObject fb = m_driver.call("driver.registerProviderClient",
                                         {{"provider", "facebook"}, {"client_id", kFacebookApp}, {"redirect_uri", "http://" + host + "/connect/login_success.html"}});
    QCOMPARE(fb.value("code").toInt(), 0);
    registerGoogle(kGoogleSecret);
}

// Also called again for the same client id to change its secret; the failure test relies on the
// newer secret taking effect. A failed check leaves only this helper, so the caller carries on
// with the failure recorded.
void tst_ProviderSignIn::registerGoogle(const QString& secret)
{
    const QJsonObject g = m_driver.call("driver.registerProviderClient",
                                        {{"provider", "google"}, {"client_id", kGoogleClient}, {"client_secret", secret}, {"redirect_uri", kGoogleRedirect}});
    QCOMPARE(g.value("code").toInt(), 0);
}

// Gives the sign-in events of the account since the service started, including those of earlier
// tests. Callers note the size first and look only past it: with one event before, mid(1) holds
// just the new ones.
QStringList tst_ProviderSignIn::signInKinds()
{
    QStringList kinds;
    const QJsonArray events = m_driver.result("driver.connectionEvents", {{"user_id", m_userId}}).value("events").toArray();
    for (const QJsonValue& e : events)
        if (e.toObject().value("kind").toString().startsWith("signed_in"))
            kinds << e.toObject().value("kind").toString();
    return kinds;
}

void tst_ProviderSignIn::facebookSignsIn()
{
    SignedOutApp a;
    const int before = signInKinds().size();
    // The button sits in the hidden panel; nothing shows it.
    QVERIFY(a.view()->logWithOtherView->isHidden());
    // Puts up an old error so that the check after the click can show that starting the route
    // clears it.
    a.view()->showLoginErrorMessage("before");
    a.view()->loginWithFacebookButton->click();
    QVERIFY(!a.window()->isWindowVisible());
    QVERIFY(a.view()->loginErrorTextField->isHidden());
    QVERIFY(a.facebook() && a.facebook()->isWaiting());
    QVERIFY(waitForText(a.facebook()->webView(), "Authorize"));

    // A wrong password is answered on the page itself, so the window must stay open and waiting
    // for a second try.
    answer(a.facebook()->webView(), m_email, "wrong");
    QVERIFY(waitForText(a.facebook()->webView(), "Incorrect email or password."));
    QVERIFY(a.facebook()->isWaiting());

    answer(a.facebook()->webView(), m_email, m_password);
    // State 2 is what a completed sign-in reaches; the refused and failed routes below stay at 0.
    QTRY_COMPARE_WITH_TIMEOUT(a.state(), 2, 20000);
    // Comparing the whole list also catches a second sign-in event for the one answer.
    QCOMPARE(signInKinds().mid(before), QStringList{"signed_in_facebook"});
    QVERIFY(!a.facebook()->window()->isVisible());
    QVERIFY(!a.facebook()->userToken.isEmpty());
    // Closed as a success, not a cancel: the sign-in window stays away.
    QVERIFY(!a.window()->isWindowVisible());
}

// A refusal on the Facebook page closes its window quietly. The sign-in window does not return,
// unlike after closing by hand or after a Google refusal.
void tst_ProviderSignIn::facebookRefusalLeavesBothWindowsClosed()
{
    SignedOutApp a;
    const int before = signInKinds().size();
    a.view()->loginWithFacebookButton->click();
    QVERIFY(waitForText(a.facebook()->webView(), "Authorize"));
    answer(a.facebook()->webView(), m_email, m_password, false);
    QTRY_VERIFY_WITH_TIMEOUT(!a.facebook()->window()->isVisible(), 20000);
    QVERIFY(!a.facebook()->isWaiting());
    QVERIFY(a.facebook()->userToken.isEmpty());
    // Nothing signals that something did not happen, so the test gives a late reopening or sign-in
    // time to show up before checking.
    QTest::qWait(300);
    QVERIFY(!a.window()->isWindowVisible());
    QCOMPARE(a.state(), 0);
    QCOMPARE(signInKinds().size(), before);
}

void tst_ProviderSignIn::facebookAnswerOfAnotherRequestIsDropped()
{
    SignedOutApp a;
    const int before = signInKinds().size();
    a.view()->loginWithFacebookButton->click();
    QVERIFY(waitForText(a.facebook()->webView(), "Authorize"));
    // A real token, but on a success page this window did not ask for.
    const QString token = m_driver.result("driver.issueProviderToken", {{"provider", "facebook"}, {"user_id", m_userId}})
                              .value("token")
                              .toString();
    QVERIFY(!token.isEmpty());
    const QString page = QStringLiteral("http://127.0.0.1:%1/connect/login_success.html").arg(m_service->port());
    // Page and token are both good and only the state differs, so an empty userToken below shows
    // that the state decided. The Facebook window closes on such an answer, whereas the Google one
    // keeps waiting.
    a.facebook()->webView()->load(QUrl(page + "#access_token=" + token + "&expires_in=60&state=not-ours"));
    QTRY_VERIFY_WITH_TIMEOUT(!a.facebook()->window()->isVisible(), 20000);
    QVERIFY(a.facebook()->userToken.isEmpty());
    QTest::qWait(500);
    QCOMPARE(a.state(), 0);
    QCOMPARE(signInKinds().size(), before);
}

// The checks follow close() without any wait, so the sign-in window must be back, with its button
// enabled, by the time close() returns.
void tst_ProviderSignIn::facebookClosedByHandBringsSignInBack()
{
    SignedOutApp a;
    a.view()->loginWithFacebookButton->click();
    QVERIFY(!a.window()->isWindowVisible());
    a.facebook()->window()->close();
    QVERIFY(a.window()->isWindowVisible());
    QVERIFY(a.view()->loginButton->isEnabled());
    QVERIFY(!a.facebook()->isWaiting());
}

void tst_ProviderSignIn::refusedTokenIsShownInTheSignInWindow()
{
    SignedOutApp a;
    // Armed before the click so that it is in place when the app hands over its token. The
    // provider page still accepts the right password, so the 401 comes from the app's own login
    // call.
    m_driver.call("driver.armFault", {{"op", "session.login_facebook"}, {"kind", "fail"}, {"code", 401}, {"message", "Incorrect email or password."}});
    a.view()->loginWithFacebookButton->click();
    QVERIFY(waitForText(a.facebook()->webView(), "Authorize"));
    answer(a.facebook()->webView(), m_email, m_password);
    // The sign-in window was closed for the route; the refusal brings it back.
    QTRY_VERIFY_WITH_TIMEOUT(a.window()->isWindowVisible(), 20000);
    QCOMPARE(a.view()->loginErrorTextField->text(), QStringLiteral("Incorrect email or password."));
    QVERIFY(a.view()->loginErrorTextField->isVisible());
    QVERIFY(a.view()->loginButton->isEnabled());
    QCOMPARE(a.state(), 0);
}

void tst_ProviderSignIn::googleSignsIn()
{
    SignedOutApp a;
    const int before = signInKinds().size();
    a.view()->loginWithGoogleButton->click();
    QVERIFY(!a.window()->isWindowVisible());
    QVERIFY(a.google() && a.google()->isWaiting());
    QCOMPARE(a.google()->keychainItemName(), QStringLiteral("Plenzo Agent: Google Login"));
    QVERIFY(waitForText(a.google()->webView(), "Authorize"));
    // Polled because the window title can follow the page text a little later.
    QTRY_COMPARE_WITH_TIMEOUT(a.google()->window()->windowTitle(), QStringLiteral("Authorize"), 5000);

    // A redirect this window did not ask for is dropped and it keeps waiting.
    a.google()->webView()->load(QUrl(kGoogleRedirect + "?code=forged&state=other"));
    // Leaves time for a wrong reaction to the foreign state. The form must then still be there and
    // usable, as the real answer below goes through it.
    QTest::qWait(500);
    QVERIFY(a.google()->isWaiting());
    QVERIFY(waitForText(a.google()->webView(), "Authorize"));

    answer(a.google()->webView(), m_email, m_password);
    QTRY_COMPARE_WITH_TIMEOUT(a.state(), 2, 20000);
    QCOMPARE(signInKinds().mid(before), QStringList{"signed_in_google"});
    QVERIFY(!a.google()->window()->isVisible());
    QVERIFY(!a.window()->isWindowVisible());
}

// The three rows fail at different stages: on the page, in the token request after the page has
// agreed, and before any answer is given. Each must bring the sign-in window back with its own
// message.
void tst_ProviderSignIn::googleFailureIsShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    // The expected text joins an error name and its description with a colon.
    QTest::newRow("refused on the page") << "deny"
                                         << "access_denied: Permissions error";
    QTest::newRow("secret not the client's") << "secret"
                                             << "The token request failed (401): invalid_client";
    QTest::newRow("window closed by hand") << "close"
                                           << "The sign-in window was closed.";
}

void tst_ProviderSignIn::googleFailureIsShown()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    SignedOutApp a;
    const int before = signInKinds().size();
    // Only the service learns the new secret; the app keeps the one from the environment.
    // Authorizing therefore works and the token request is what fails.
    if (how == "secret")
        registerGoogle("another_secret_0123456789");
    a.view()->loginWithGoogleButton->click();
    QVERIFY(!a.window()->isWindowVisible());
    if (how == "close") {
        a.google()->window()->close();
    } else {
        QVERIFY(waitForText(a.google()->webView(), "Authorize"));
        // The "secret" row passes true here, since only "deny" presses the other button.
        answer(a.google()->webView(), m_email, m_password, how != "deny");
    }
    QTRY_VERIFY_WITH_TIMEOUT(a.window()->isWindowVisible(), 20000);
    // The right secret is put back before the text is compared, because a failing comparison
    // leaves the slot at once and later runs would meet the wrong secret.
    registerGoogle(kGoogleSecret);
    QCOMPARE(a.view()->loginErrorTextField->text(), message);
    QVERIFY(a.view()->loginErrorTextField->isVisible());
    QVERIFY(!a.google()->window()->isVisible());
    // Gives a late sign-in time to appear before the state and the event count are checked.
    QTest::qWait(300);
    QCOMPARE(a.state(), 0);
    QCOMPARE(signInKinds().size(), before);
}

// Written out instead of using QTEST_MAIN because Qt WebEngine needs shared OpenGL contexts, and
// that attribute must be set before the QApplication is constructed.
int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_ProviderSignIn test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ProviderSignIn.moc"
