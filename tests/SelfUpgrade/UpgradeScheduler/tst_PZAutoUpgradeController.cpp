// The upgrade scheduler with a fake clock against ravelo-service: when a tick
// starts a check, Later and Install on the warning window, the manual path
// with its progress window, and the upgrade windows themselves.
#include "SelfUpgrade/UpgradeFixture.h"

#include "SelfUpgrade/PZAutoUpgradeController.h"
#include "SelfUpgrade/PZAutoUpgradeControllerDelegate.h"
#include "SelfUpgrade/PZManualUpgradeProgressViewController.h"
#include "SelfUpgrade/PZManualUpgradeProgressWindow.h"
#include "SelfUpgrade/PZManualUpgradeProgressWindowController.h"
#include "SelfUpgrade/PZUpgradeWarningWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Records delegate calls as text in order of arrival, so a test can compare the whole list and
// also notice a surplus or misplaced call. A true needUpdate becomes "need:1".
class RecordingDelegate : public PZAutoUpgradeControllerDelegate {
public:
    QStringList events;
    void autoUpgradeControllerNeedUpdate(PZAutoUpgradeController*, bool needUpdate) override
    {
        events << QStringLiteral("need:%1").arg(int(needUpdate));
    }
    void autoUpgradeControllerUpgradeFailed(PZAutoUpgradeController*, const QString& description) override
    {
        events << QStringLiteral("failed:") + description;
    }
};

}  // namespace

// Drives the controller by hand: a test moves m_now and calls upgradeTimeOut() itself instead of
// waiting for the timer. Only the session's work with the service runs in real time, hence the
// waits of up to 20 seconds. One service process serves all the tests, and init() resets the
// fixture before each.
class tst_PZAutoUpgradeController : public QObject {
    Q_OBJECT

private:
    UpgradeFixture m_fixture;
    RecordingDelegate m_delegate;
    uint32_t m_now = 0;
    // Declared last, so it is destroyed first, while the clock, delegate and fixture it refers to
    // still exist.
    std::unique_ptr<PZAutoUpgradeController> m_controller;

    void makeController(uint32_t start)
    {
        // The clock must be set before the controller is built, because the controller takes its
        // first lastCount from it.
        m_now = start;
        m_controller = std::make_unique<PZAutoUpgradeController>([this] { return m_now; },
                                                                 [this](PZUpgradeSession* s) { m_fixture.prepare(s); });
        m_controller->setDelegate(&m_delegate);
        QVERIFY(m_controller->upgradeSession());
    }

    int sessionState() const { return m_controller->upgradeSession()->state(); }

    // An automatic check that ends with the warning window up.
    void offerPackage()
    {
        m_fixture.publishGoodPackage();
        // One second more than a day, the smallest step that lets a tick start a check. From 5000
        // this gives 91401.
        m_now += 86401;
        m_controller->upgradeTimeOut();
        // The state changes within the tick itself; the download and the window need the event
        // loop, which the wait below runs.
        QCOMPARE(sessionState(), int(PZUpgradeSession::Checking));
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->warnningWindowController(), 20000);
        QCOMPARE(sessionState(), int(PZUpgradeSession::ReadyToInstall));
        QVERIFY(m_controller->warnningWindowController()->window()->isVisible());
        QCOMPARE(m_controller->warnningWindowController()->warningTextField()->text(),
                 QStringLiteral("Plenzo 2.2.0 is available, do you want to install the updates now?"));
    }

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void init()
    {
        m_fixture.reset();
        // Assigned in place, so the address handed to setDelegate() does not change.
        m_delegate = RecordingDelegate();
    }

    void cleanup()
    {
        // The controller goes first, so that its session is gone before the process it was told to
        // end is stopped.
        m_controller.reset();
        m_fixture.stopStandIn();
    }

    void tickStartsCheck_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::addColumn<uint32_t>("elapsed");
        QTest::addColumn<bool>("checks");
        QTest::newRow("first tick") << 1700000000u << 300u << false;
        // The limit is exclusive: exactly 86400 seconds is not yet enough.
        QTest::newRow("a day") << 1700000000u << 86400u << false;
        QTest::newRow("a day and a second") << 1700000000u << 86401u << true;
        QTest::newRow("two days") << 1700000000u << 172800u << true;
        // The 32-bit clock has 296 seconds left before 4294967296, so the tick comes at 86400 -
        // 296 = 86104. Only an unsigned subtraction still yields 86400 elapsed; comparing the raw
        // values would see time running backwards.
        QTest::newRow("a day across the wrap") << 4294967000u << 86400u << false;
        QTest::newRow("a day and a second across the wrap") << 4294967000u << 86401u << true;
    }

    void tickStartsCheck()
    {
        QFETCH(uint32_t, start);
        QFETCH(uint32_t, elapsed);
        QFETCH(bool, checks);
        makeController(start);
        QCOMPARE(m_controller->lastCount(), start);
        m_now = start + elapsed;
        m_controller->upgradeTimeOut();
        QCOMPARE(sessionState(), checks ? int(PZUpgradeSession::Checking) : int(PZUpgradeSession::Idle));
        // Only a tick that starts a check moves lastCount. If idle ticks moved it too, five-minute
        // ticks would never add up to a day.
        QCOMPARE(m_controller->lastCount(), checks ? m_now : start);
    }

    void timerEveryFiveMinutes()
    {
        makeController(1000);
        m_controller->startAutoUpgrade();
        QVERIFY(m_controller->upgradeTimer()->isActive());
        QCOMPARE(m_controller->upgradeTimer()->interval(), 300000);
        // No check at once.
        QCOMPARE(sessionState(), int(PZUpgradeSession::Idle));
        m_controller->killUpgradeTimer();
        // Killing the timer drops it altogether, so the accessor gives null rather than a stopped
        // timer.
        QVERIFY(!m_controller->upgradeTimer());
    }

    void laterWaitsADay()
    {
        makeController(5000);
        offerPackage();
        // Moves the clock on first, then notes the result: 91401 + 600 = 92001. The gap shows
        // whether the day is counted from the check or from the answer.
        const uint32_t answeredAt = m_now += 600;
        m_controller->warnningWindowController()->laterButton()->click();
        QVERIFY(!m_controller->warnningWindowController());
        QCOMPARE(sessionState(), int(PZUpgradeSession::Idle));
        QCOMPARE(m_controller->lastCount(), answeredAt);
        // The wait runs from the answer: a tick at 178401 does nothing, one at 178402 checks.
        m_now = answeredAt + 86400;
        m_controller->upgradeTimeOut();
        QCOMPARE(sessionState(), int(PZUpgradeSession::Idle));
        m_now = answeredAt + 86401;
        m_controller->upgradeTimeOut();
        QCOMPARE(sessionState(), int(PZUpgradeSession::Checking));
    }

    void closingTheWarningCountsAsLater()
    {
        makeController(5000);
        offerPackage();
        // Closing must also release the session. Left in ReadyToInstall, it would hold back the
        // later ticks.
        QTest::keyClick(m_controller->warnningWindowController()->window(), Qt::Key_Escape);
        QVERIFY(!m_controller->warnningWindowController());
        QCOMPARE(sessionState(), int(PZUpgradeSession::Idle));
    }

    void returnInstalls()
    {
        makeController(5000);
        offerPackage();
        QVERIFY(m_controller->warnningWindowController()->installButton()->isDefault());
        // Return is Install wherever the focus is.
        m_controller->warnningWindowController()->laterButton()->setFocus();
        // A focused push button in a dialog normally takes Return for itself, so the key is sent
        // to Later on purpose: had Later acted, the state would be Idle.
        QTest::keyClick(m_controller->warnningWindowController()->laterButton(), Qt::Key_Return);
        QCOMPARE(sessionState(), int(PZUpgradeSession::Installed));
        // The marker is written by the new executable's script, so its presence proves that the
        // installed program was really started.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.standIn()->state(), QProcess::NotRunning, 20000);
    }

    void readyPackageHoldsBackTicks()
    {
        makeController(5000);
        offerPackage();
        // Well past the daily limit, so it is the waiting package, not the clock, that keeps the
        // tick from starting a check.
        m_now += 3 * 86401;
        m_controller->upgradeTimeOut();
        QCOMPARE(sessionState(), int(PZUpgradeSession::ReadyToInstall));
    }

    void manualCheckUpToDate()
    {
        makeController(5000);
        const QByteArray bytes = m_fixture.package();
        UpgradeFixture::Offer offer;
        // The offer equals the running version. Only the version file is published, so the check
        // has to end without fetching a package.
        offer.version = QString::fromLatin1(UpgradeFixture::kRunningVersion);
        m_fixture.publishVersionFile(bytes, offer);
        m_controller->startManualUprgade();
        PZManualUpgradeProgressWindowController* progress = m_controller->manualUpgradeWindowController();
        QVERIFY(progress);
        QVERIFY(progress->isWindowVisible());
        // The close button stays hidden while the check runs and appears with its result.
        QVERIFY(!progress->closeButton()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(progress->viewController()->textField()->text(),
                                  QStringLiteral("Your version is up to date."), 20000);
        QVERIFY(progress->closeButton()->isVisible());
        QVERIFY(progress->viewController()->progressIndicator()->isHidden());
        // A manual check leaves the automatic schedule alone.
        QCOMPARE(m_controller->lastCount(), 5000u);
        QVERIFY(m_delegate.events.isEmpty());
        progress->closeButton()->click();
        QVERIFY(!progress->isWindowVisible());
    }

    void manualCheckInstallsWithoutAsking()
    {
        makeController(5000);
        m_fixture.publishGoodPackage();
        m_controller->startManualUprgade();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
        // Starting the check by hand counts as consent, so no warning window appears on the way to
        // the install.
        QVERIFY(!m_controller->warnningWindowController());
        QCOMPARE(m_delegate.events, QStringList{QStringLiteral("need:1")});
        QCOMPARE(sessionState(), int(PZUpgradeSession::Installed));
    }

    void manualCheckWithReadyPackageInstallsAtOnce()
    {
        makeController(5000);
        offerPackage();
        // A check now would find nothing: the package must come from the session that holds it.
        m_fixture.setClientFile(QStringLiteral("macagentver.txt"), QJsonObject{{"remove", true}});
        m_controller->startManualUprgade();
        // Nothing is left to check or download, so no progress window opens and the install is
        // done before the call returns.
        QVERIFY(!m_controller->manualUpgradeWindowController());
        QCOMPARE(sessionState(), int(PZUpgradeSession::Installed));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
    }

    void failuresReachTheDelegate_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("automatic") << false;
        QTest::newRow("manual") << true;
    }

    void failuresReachTheDelegate()
    {
        QFETCH(bool, manual);
        makeController(5000);
        m_fixture.setClientFile(QStringLiteral("macagentver.txt"), QJsonObject{{"status", 500}});
        if (manual) {
            m_controller->startManualUprgade();
        } else {
            m_now += 86401;
            m_controller->upgradeTimeOut();
        }
        // The whole list is compared: a version file that cannot be fetched must give one failure
        // and no "need" call before it.
        QTRY_COMPARE_WITH_TIMEOUT(m_delegate.events, QStringList{QStringLiteral("failed:network error")}, 20000);
        QCOMPARE(sessionState(), int(PZUpgradeSession::Idle));
        if (manual)
            QCOMPARE(m_controller->manualUpgradeWindowController()->viewController()->textField()->text(),
                     QStringLiteral("Upgrade failed!"));
        // The service outlives this test, and reset() sends only "remove" for the file, so the
        // status is put back here.
        m_fixture.setClientFile(QStringLiteral("macagentver.txt"), QJsonObject{{"status", 200}});
    }

    // A manual upgrade whose copy fails says so (the application delegate
    // then enables its status item again), and the next check runs.
    void failedInstallOnTheManualPath()
    {
        makeController(5000);
        m_fixture.publishGoodPackage();
        // A plain file now stands where the package needs the share/ravelo folder, so the download
        // succeeds and the copy fails.
        m_fixture.blockInstall();
        m_controller->startManualUprgade();
        PZManualUpgradeProgressWindowController* progress = m_controller->manualUpgradeWindowController();
        QVERIFY(progress);
        QTRY_COMPARE_WITH_TIMEOUT(progress->viewController()->textField()->text(), QStringLiteral("Upgrade failed!"), 20000);
        QVERIFY(progress->closeButton()->isVisible());
        // "need:1" comes first because the package was found and accepted; the failure belongs to
        // the install step.
        QCOMPARE(m_delegate.events, (QStringList{QStringLiteral("need:1"), QStringLiteral("failed:install failed")}));
        QCOMPARE(sessionState(), int(PZUpgradeSession::Idle));
        // A failed install must leave the old program running and its executable unchanged.
        QCOMPARE(m_fixture.standIn()->state(), QProcess::Running);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), UpgradeFixture::oldExecutable());
        // The manual check did not move lastCount, so this is a day and a second after 5000; the
        // tick also shows that the failure left the session usable.
        m_now += 86401;
        m_controller->upgradeTimeOut();
        QCOMPARE(sessionState(), int(PZUpgradeSession::Checking));
    }

    void progressWindow()
    {
        PZManualUpgradeProgressWindowController progress;
        QCOMPARE(progress.window()->windowOpacity(), 0.0);
        QVERIFY(progress.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(progress.window()->windowFlags() & Qt::FramelessWindowHint);
        progress.showWindowWithAnimation();
        // The window starts fully transparent and fades in, so the final opacity is reached only
        // after the event loop has run for a while.
        QTRY_COMPARE(progress.window()->windowOpacity(), 1.0);
        progress.showMessage(QStringLiteral("x"));
        // An empty message must clear the earlier text, not be ignored.
        progress.showMessage(QString());
        QCOMPARE(progress.viewController()->textField()->text(), QString());
        progress.enableCloseButton(true);
        QCOMPARE(progress.closeButton()->pos(), QPoint(8, 8));
        // The events are sent directly, so the highlight does not depend on where the real pointer
        // is, and the result can be read at once.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(progress.closeButton(), &enter);
        QVERIFY(progress.isCloseButtonHighlighted());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(progress.closeButton(), &leave);
        QVERIFY(!progress.isCloseButtonHighlighted());
        progress.enableCloseButton(false);
        QVERIFY(progress.closeButton()->isHidden());
    }
};

QTEST_MAIN(tst_PZAutoUpgradeController)
#include "tst_PZAutoUpgradeController.moc"
