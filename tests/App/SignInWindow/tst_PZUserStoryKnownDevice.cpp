// The sign-in window while others guess at the account: the proof this
// computer got at an earlier sign-in, kept in the keychain, lets the owner in
// as usual; without one the window says the sign-in is slowed.
#include "App/PZDeviceProof.h"
#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/LTSecureTextField.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZButton.h"
#include "Platform/Keychain.h"
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkError.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateKeyring.h"
#include "Support/ServiceProcess.h"
#include "Support/WireClient.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Counts finished sign-ins, the only delegate call these tests judge by; the other two are
// accepted and ignored.
class Reports : public PZUserStoryViewControllerDelegate {
public:
    void userStoryViewControllerBeginLogin(PZUserStoryViewController*) override {}
    void userStoryViewControllerLoginFinished(PZUserStoryViewController*) override { ++finished; }
    void userStoryViewControllerLoginCancle(PZUserStoryViewController*) override {}
    int finished = 0;
};

// The SDK is given a listener for its callbacks. These tests look at the window and the delegate
// instead, so nothing is recorded.
class States : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32) override {}
};

// A sign-in window of a fresh run: its own data folder, the same keychain.
struct SignInWindow {
    // Members are destroyed in reverse order, so the folder, the listener and the delegate outlive
    // the SDK and the controller that were given them.
    QTemporaryDir data;
    States states;
    Reports reports;
    std::unique_ptr<RiZevadoRED> sdk;
    std::unique_ptr<PZUserStoryWindowController> controller;
    SignInWindow()
    {
        sdk = std::make_unique<RiZevadoRED>(sdkAppName(), data.path(), &states);
        controller = std::make_unique<PZUserStoryWindowController>();
        controller->setDelegate(&reports);
        controller->showWindow();
    }
    ~SignInWindow()
    {
        // The window goes while the SDK still exists, and the SDK is cleaned up before its data
        // folder is removed.
        controller.reset();
        sdk->cleanup();
    }
    PZUserStoryViewController* view() const { return controller->userStoryViewController(); }
    void logIn(const QString& email, const QString& password) const
    {
        view()->loginEmailAddressTextField->setText(email);
        view()->loginPasswordTextField->setText(password);
        QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    }
};

constexpr int kGuesses = 100;

}  // namespace

// One keyring and one service, started in initTestCase, serve both tests. Each test has an account
// of its own, so the guesses against one and the proof kept for the other do not mix. Both sign in
// with the right password under the same load; what differs is whether the keychain holds a proof.
class tst_PZUserStoryKnownDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
        // The keychain may need a moment after the keyring starts, so its reason for being
        // unavailable is polled until it is empty.
        QTRY_VERIFY2(Keychain::unavailableReason().isEmpty(), qPrintable(Keychain::unavailableReason()));
        QVERIFY(m_dir.isValid());
        QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
        // With -1 as the fallback, a reply without a code counts as a failure; plain toInt() would
        // read it as 0, which means success.
        for (const char* email : {"owner@ravelo.test", "newcomer@ravelo.test"})
            QCOMPARE(m_driver.call("driver.createAccount", {{"email", email}, {"password", "right one"}}).value("code").toInt(-1), 0);
    }

    void ownerFromTheKnownComputerGetsInPastGuesses()
    {
        {
            // The inner block ends this window and its data folder before the second sign-in, so
            // the proof can only come from the keychain.
            SignInWindow first;
            first.logIn("owner@ravelo.test", "right one");
            QTRY_COMPARE_WITH_TIMEOUT(first.reports.finished, 1, 20000);
        }
        // Kept with the secrets, whatever case the address is typed in next time.
        const QString proof = PZDeviceProof::read("  Owner@Ravelo.test ");
        // The address was read with blanks around it and capitals in it, so finding the proof
        // shows that neither matters for the lookup.
        QVERIFY(!proof.isEmpty());
        guess("owner@ravelo.test");
        SignInWindow later;
        QElapsedTimer clock;
        clock.start();
        later.logIn("owner@ravelo.test", "right one");
        QTRY_COMPARE_WITH_TIMEOUT(later.reports.finished, 1, 20000);
        // The time is only logged; the 20 second limit above is what can fail.
        qInfo("signed in %lld ms after the click, with %d guesses waiting", clock.elapsed(), kGuesses);
        QVERIFY(later.view()->loginErrorTextField->isHidden());
        // Signing in again keeps the same proof.
        QCOMPARE(PZDeviceProof::read("owner@ravelo.test"), proof);
    }

    void aComputerWithoutTheProofIsToldItIsSlowed()
    {
        // A proof left for this address would turn this into the owner's case, so its absence is
        // checked first.
        QVERIFY(PZDeviceProof::read("newcomer@ravelo.test").isEmpty());
        guess("newcomer@ravelo.test");
        SignInWindow w;
        QElapsedTimer clock;
        clock.start();
        w.logIn("newcomer@ravelo.test", "right one");
        QTRY_VERIFY_WITH_TIMEOUT(!w.view()->loginErrorTextField->isHidden(), 40000);
        qInfo("told after %lld ms", clock.elapsed());
        QCOMPARE(w.view()->loginErrorTextField->text(), SdkError::slowedSignInMessage());
        // The notice ends the wait for the user: the button works again although the right
        // password has not led to a sign-in.
        QVERIFY(w.view()->loginButton->isEnabled());
        QCOMPARE(w.reports.finished, 0);
    }

private:
    // Wrong passwords for `email`, each on a connection of its own, all waiting.
    void guess(const QString& email)
    {
        // Drops the connections of an earlier call. The new ones are kept in a member because they
        // must stay open after this function returns, while the sign-in under test runs.
        m_guessers.clear();
        for (int i = 0; i < kGuesses; ++i) {
            m_guessers.push_back(std::make_unique<WireClient>());
            QVERIFY(m_guessers.back()->connectTo(m_service->port()));
        }
        // Sending starts only when all connections stand, so that the guesses pile up together.
        for (auto& g : m_guessers)
            g->send(QStringLiteral("session.login"), {{"email", email}, {"password", "guess"}});
        // Returns once at least 97 of the 100 have been told they are slowed; up to three may
        // still lack the notice.
        QVERIFY(QTest::qWaitFor([&] {
            return std::count_if(m_guessers.begin(), m_guessers.end(), [](const auto& g) { return !g->named("session.slowed").isEmpty(); }) >= kGuesses - 3;
        },
                                30000));
    }

    PrivateKeyring m_keyring;
    // Declared before the service, so the folder that holds the service's files is removed only
    // after the service object is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::vector<std::unique_ptr<WireClient>> m_guessers;
};

QTEST_MAIN(tst_PZUserStoryKnownDevice)
#include "tst_PZUserStoryKnownDevice.moc"
