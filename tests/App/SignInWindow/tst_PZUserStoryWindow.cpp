// The sign-in window against ravelo-service: the checks that send nothing,
// the service's refusals shown in the error line, and a sign-in that closes
// the window and reaches the signed-in state.
#include "App/PZAppDelegate.h"
#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/LTSecureTextField.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZAutoLayoutView.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateHome.h"
#include "Support/ServiceProcess.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Counts each outcome separately, so a test can tell a check that stopped early (nothing begun)
// from a refused request (begun but not finished) and from a closed window.
class Reports : public PZUserStoryViewControllerDelegate {
public:
    void userStoryViewControllerBeginLogin(PZUserStoryViewController*) override { ++begun; }
    void userStoryViewControllerLoginFinished(PZUserStoryViewController*) override { ++finished; }
    void userStoryViewControllerLoginCancle(PZUserStoryViewController*) override { ++cancelled; }
    int begun = 0;
    int finished = 0;
    int cancelled = 0;
};

// Keeps the reported user states in order; an empty list proves that a click never changed the
// session.
class States : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32 state) override { states.append(state); }
    QList<qint32> states;
};

// A sign-in window with its own SDK session, reporting to `reports`.
struct SignInWindow {
    // The home is declared first and so destroyed last, after the SDK that keeps its data in it.
    PrivateHome home;
    States states;
    std::unique_ptr<RiZevadoRED> sdk;
    std::unique_ptr<PZUserStoryWindowController> controller;
    // The delegate is borrowed, not owned. Tests declare their Reports before the window so that
    // it is destroyed after it.
    explicit SignInWindow(Reports* reports)
    {
        QDir().mkpath(home.path() + "/data");
        sdk = std::make_unique<RiZevadoRED>(sdkAppName(), home.path() + "/data", &states);
        controller = std::make_unique<PZUserStoryWindowController>();
        controller->setDelegate(reports);
        controller->showWindow();
    }
    ~SignInWindow()
    {
        // The window is taken down first, while the SDK it works with still exists.
        controller.reset();
        sdk->cleanup();
    }
    PZUserStoryViewController* view() const { return controller->userStoryViewController(); }
    // Only fills in the fields. The click is left to the test, which may want to set the focus
    // first.
    void type(const QString& email, const QString& password) const
    {
        view()->loginEmailAddressTextField->setText(email);
        view()->loginPasswordTextField->setText(password);
    }
};

// Stands in for the browser. QDesktopServices calls the handler by its slot name, so open must
// stay a slot taking a QUrl, and the class needs its meta object.
class URLCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// The state the form must be in whenever no request runs: at the start, after a check that sent
// nothing and after a refusal.
void verifyIdle(PZUserStoryViewController* v)
{
    // The list type is spelled out because the controls have different classes, from which no
    // common pointer type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{v->loginButton, v->loginEmailAddressTextField, v->loginPasswordTextField,
                                                      v->forgotPasswordButton, v->loginWithOtherButton,
                                                      v->longinWithSingleSignOnButton, v->loginWithFacebookButton,
                                                      v->loginWithGoogleButton})
        QVERIFY2(w->isEnabled(), qPrintable(w->metaObject()->className()));
    QVERIFY(!v->loginProgressIndicator->isAnimating());
    QVERIFY(v->loginProgressIndicator->isHidden());
    // The sign-up route stays out of reach.
    QVERIFY(v->switchToSignUpButton->isHidden());
    // Hiding and disabling are separate in Qt, so both are checked.
    QVERIFY(!v->switchToSignUpButton->isEnabled());
}

}  // namespace

// All tests share the service started in initTestCase. Most use a SignInWindow, which has its own
// SDK session and a counting delegate, to look at the window alone. The two sign-in and sign-out
// tests build a PZAppDelegate instead, because there the application decides when the window is
// hidden or replaced.
class tst_PZUserStoryWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver, "demo-pass+1"));
        // This account is refused for being disabled: the test signs in with its correct password,
        // so a wrong one cannot be the cause.
        const QJsonObject made = m_driver.call("driver.createAccount", {{"email", "off@ravelo.test"}, {"password", "off-pass"}, {"first_name", "Off"}, {"last_name", "User"}, {"disabled", true}});
        QCOMPARE(made.value("code").toInt(), 0);
    }

    void atStart()
    {
        Reports reports;
        SignInWindow w(&reports);
        PZUserStoryViewController* v = w.view();
        QVERIFY(w.controller->isWindowVisible());
        QVERIFY(w.controller->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(v->loginButton->text(), QString("Log In"));
        QCOMPARE(v->loginWithOtherButton->text(), QString("Single Sign On"));
        QCOMPARE(v->forgotPasswordButton->text(), QString("Forgot your password?"));
        QCOMPARE(v->loginEmailAddressTextField->placeholderText(), QString("Email Address"));
        QVERIFY(v->loginPasswordTextField->echoMode() == QLineEdit::Password);
        // isVisibleTo asks whether the button would show with its window, so it also catches a
        // hidden parent view.
        QVERIFY(v->loginWithOtherButton->isVisibleTo(w.controller->window()));
        QVERIFY(v->loginErrorTextField->isHidden());
        QVERIFY(v->logWithOtherView->isHidden());
        QVERIFY(v->signUpView->isHidden());
        // The line can quote what the user typed. As plain text, an address containing tags is
        // shown letter by letter and not rendered.
        QCOMPARE(v->loginErrorTextField->textFormat(), Qt::PlainText);
        // The window has no frame and so no system close button; this one takes its place in the
        // top left corner.
        QCOMPARE(w.controller->loginCloseButton()->geometry().topLeft(), QPoint(6, 6));
        verifyIdle(v);
    }

    void checksSendNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // A word is used because the rows are made before any window exists. An empty one means
        // the focus is not checked.
        QTest::addColumn<QString>("focused");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Email Address can't be empty!"
                                    << "email";
        QTest::newRow("empty password") << "demo@ravelo.test"
                                        << ""
                                        << "Password can't be empty!"
                                        << "password";
        QTest::newRow("spaces") << "   "
                                << "pw"
                                << "Invalid email address (   )"
                                << "";
        QTest::newRow("malformed") << "demo@ravelo.c"
                                   << "pw"
                                   << "Invalid email address (demo@ravelo.c)"
                                   << "";
    }
    void checksSendNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        Reports reports;
        SignInWindow w(&reports);
        PZUserStoryViewController* v = w.view();
        w.type(email, password);
        // The focus starts on the password field, so the row with both fields empty passes only if
        // the check itself moves it to the e-mail field.
        v->loginPasswordTextField->setFocus();
        QTest::mouseClick(v->loginButton, Qt::LeftButton);
        // The message is there as soon as the click returns, with no waiting, because the check
        // runs inside the click.
        QCOMPARE(v->loginErrorTextField->text(), message);
        QVERIFY(!v->loginErrorTextField->isHidden());
        if (focused == "email")
            QCOMPARE(w.controller->window()->focusWidget(), v->loginEmailAddressTextField);
        else if (focused == "password")
            QCOMPARE(w.controller->window()->focusWidget(), v->loginPasswordTextField);
        QCOMPARE(reports.begun, 0);
        // A request would have answered by now and replaced the message.
        QTest::qWait(400);
        QCOMPARE(v->loginErrorTextField->text(), message);
        // No state was reported and the session still stands at 0, signed out, so the click never
        // reached the SDK's sign-in.
        QVERIFY(w.states.states.isEmpty());
        QCOMPARE(w.sdk->userState(), 0);
        verifyIdle(v);
    }

    void returnPressesLogIn()
    {
        Reports reports;
        SignInWindow w(&reports);
        // Both fields are empty, so the message alone proves that Return takes the same path as
        // the button, without asking the service.
        QTest::keyClick(w.view()->loginPasswordTextField, Qt::Key_Return);
        QCOMPARE(w.view()->loginErrorTextField->text(), QString("Email Address can't be empty!"));
    }

    void refusalIsShownAndControlsComeBack_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // 0 leaves the service as it is; another value makes it fail the sign-in with that code.
        QTest::addColumn<int>("faultCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "demo@ravelo.test"
                                        << "wrong" << 0 << "Incorrect email or password.";
        // An unknown address gets the same words as a wrong password, so the line does not tell
        // which of the two was wrong.
        QTest::newRow("unknown account") << "nobody@ravelo.test"
                                         << "x" << 0 << "Incorrect email or password.";
        QTest::newRow("disabled account") << "off@ravelo.test"
                                          << "off-pass" << 0 << "This account is disabled.";
        // The password is right, so the armed fault is what refuses the sign-in. The window shows
        // its own general text and not the message sent with the fault.
        QTest::newRow("service failure") << "demo@ravelo.test"
                                         << "demo-pass+1" << 500 << "Service error.";
    }
    void refusalIsShownAndControlsComeBack()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, faultCode);
        QFETCH(QString, message);
        if (faultCode) {
            // The fault has to be armed before the click. Its message carries tags so that it
            // would be noticed if it got into the error line.
            const QJsonObject armed = m_driver.call("driver.armFault", {{"op", "session.login"}, {"kind", "fail"}, {"code", faultCode}, {"message", "<b>inner</b>"}});
            QCOMPARE(armed.value("code").toInt(), 0);
        }
        Reports reports;
        SignInWindow w(&reports);
        PZUserStoryViewController* v = w.view();
        w.type(email, password);
        QTest::mouseClick(v->loginButton, Qt::LeftButton);
        // While the request runs the controls wait.
        QCOMPARE(reports.begun, 1);
        QVERIFY(v->loginErrorTextField->isHidden());
        QVERIFY(v->loginProgressIndicator->isAnimating());
        QVERIFY(!v->loginButton->isEnabled());
        QVERIFY(!v->loginEmailAddressTextField->isEnabled());
        QVERIFY(!v->loginWithOtherButton->isEnabled());
        QVERIFY(!v->forgotPasswordButton->isEnabled());

        // Waiting for the text runs the event loop, which is how the answer arrives. An error line
        // left empty or showing another text fails after ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(v->loginErrorTextField->text(), message, 10000);
        QVERIFY(!v->loginErrorTextField->isHidden());
        verifyIdle(v);
        // A disabled widget cannot hold the focus, so the e-mail field can get it only after the
        // controls have been enabled again.
        QCOMPARE(w.controller->window()->focusWidget(), v->loginEmailAddressTextField);
        QVERIFY(w.controller->isWindowVisible());
        QCOMPARE(reports.finished, 0);
        QCOMPARE(w.sdk->userState(), 0);
        // The typed password stays in its field only.
        QCOMPARE(v->loginPasswordTextField->text(), password);
    }

    void rightPasswordClosesTheWindowAndSignsIn()
    {
        // Created before the application object and so destroyed after it.
        PrivateHome home;
        PZAppDelegate app;
        // The two launch steps are called by hand in the order of a real start; the sign-in window
        // is expected as soon as they are done.
        app.applicationWillFinishLaunching();
        app.applicationDidFinishLaunching();
        PZUserStoryWindowController* controller = app.userStoryWindowController();
        QVERIFY(controller);
        QVERIFY(controller->isWindowVisible());
        PZUserStoryViewController* v = controller->userStoryViewController();
        v->loginEmailAddressTextField->setText("demo@ravelo.test");
        v->loginPasswordTextField->setText("demo-pass+1");
        QTest::mouseClick(v->loginButton, Qt::LeftButton);
        QVERIFY(!v->loginButton->isEnabled());
        // The application's own flag is awaited first, then the SDK's state 2, since the two need
        // not change in the same moment.
        QTRY_VERIFY_WITH_TIMEOUT(app.isUserLogin(), 10000);
        QVERIFY(!controller->isWindowVisible());
        QVERIFY(!v->loginProgressIndicator->isAnimating());
        QTRY_COMPARE_WITH_TIMEOUT(app.binderSDK()->userState(), 2, 10000);
        // Signing in hides the window but keeps its controller. A new one is made only on
        // sign-out, as the next test shows.
        QCOMPARE(app.userStoryWindowController(), controller);
        QVERIFY(!controller->isWindowVisible());
        // Its native window and picture went back to the window system.
        QWidget* window = controller->window();
        // The widget object lives on and can still be asked; only the native window behind it is
        // gone, and Qt clears this attribute with it.
        QVERIFY(!window->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!window->backingStore());
        // Shown again, it is made anew.
        controller->showWindow();
        QVERIFY(controller->isWindowVisible());
        QVERIFY(window->windowHandle());
        // The native window exists once it is shown, but the backing store may follow later, so it
        // is polled.
        QTRY_VERIFY(window->backingStore());
        app.binderSDK()->cleanup();
    }

    void everySignOutGetsANewWindow()
    {
        PrivateHome home;
        PZAppDelegate app;
        app.applicationWillFinishLaunching();
        app.applicationDidFinishLaunching();
        // A QPointer turns null when its object is deleted, which is how the end of the old window
        // is noticed below.
        QPointer<PZUserStoryWindowController> first = app.userStoryWindowController();
        QVERIFY(first);
        // Leaves a visible trace in the first window, so that a reused window would be found out
        // by its error line.
        first->userStoryViewController()->showLoginErrorMessage("left over");
        // The states are handed to the application directly, so no account or request is needed: 2
        // is signed in, 0 signed out and 1 in between.
        app.onUserStateChanged(2);
        QVERIFY(!first->isWindowVisible());
        QVERIFY(app.isUserLogin());
        app.onUserStateChanged(0);
        PZUserStoryWindowController* second = app.userStoryWindowController();
        // The first controller may still exist here, so the new one must be a different object and
        // not merely present.
        QVERIFY(second && second != first.data());
        QVERIFY(second->isWindowVisible());
        QVERIFY(second->userStoryViewController()->loginErrorTextField->isHidden());
        QVERIFY(!app.isUserLogin());
        // The old controller may be deleted only when control returns to the event loop, so the
        // test waits for it.
        QTRY_VERIFY(first.isNull());
        // Signing in is enough to hide the window, before the signed-in state is reached.
        app.onUserStateChanged(1);
        QVERIFY(!second->isWindowVisible());
        app.binderSDK()->cleanup();
    }

    void closeButtonReportsTheCancel()
    {
        Reports reports;
        SignInWindow w(&reports);
        // One click must do both: report the cancel exactly once and hide the window.
        QTest::mouseClick(w.controller->loginCloseButton(), Qt::LeftButton);
        QCOMPARE(reports.cancelled, 1);
        QVERIFY(!w.controller->isWindowVisible());
    }

    void forgotPasswordOpensTheServicePage()
    {
        URLCatcher catcher;
        // Registered before the click, so the http address comes to the catcher and no browser
        // opens.
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        Reports reports;
        SignInWindow w(&reports);
        QTest::mouseClick(w.view()->forgotPasswordButton, Qt::LeftButton);
        // Taken back before the checks. A failed check leaves the function, and the handler would
        // then point to a catcher that no longer exists.
        QDesktopServices::unsetUrlHandler("http");
        // The size is checked first because first() must not be called on an empty list.
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first(), QUrl(m_service->baseURL() + "/service/#forgetpass"));
    }

private:
    // Outlives the service object declared after it, whose files are in this folder.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
};

// Widgets need a full application object, which this main creates. The moc output is included
// below because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(tst_PZUserStoryWindow)
#include "tst_PZUserStoryWindow.moc"
