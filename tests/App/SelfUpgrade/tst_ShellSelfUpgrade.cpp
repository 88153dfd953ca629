// The shell's side of the self-upgrade, once it has been set up: the menu's
// check for updates asks it, an update it needs closes this run's windows,
// and quit lets it go with its timer.
#include "Agent/PZAgentInformation.h"
#include "App/PZAppDelegate.h"
#include "SelfUpgrade/PZAutoUpgradeController.h"

#include "Support/PrivateHome.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

// Drives a PZAppDelegate through setupAutoUpgrade and then one event that touches the upgrade
// controller, with no service started and nobody signed in. Each test builds its own delegate and
// ends it with applicationWillTerminate, while a single PrivateHome serves the whole run.
class tst_ShellSelfUpgrade : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void theMenusCheckAsksTheSelfUpgrade()
    {
        PZAppDelegate delegate;
        delegate.showStatusItem();
        delegate.setupAutoUpgrade();
        PZAutoUpgradeController* upgrade = delegate.autoUpgradeController();
        QVERIFY(upgrade);
        QVERIFY(!upgrade->isManual());
        delegate.upgradeMenuClick();
        QVERIFY(upgrade->isManual());
        QVERIFY(upgrade->manualUpgradeWindowController());
        delegate.applicationWillTerminate();
    }

    void quitStopsAndLetsGoTheSelfUpgrade()
    {
        PZAppDelegate delegate;
        delegate.agentInformation()->setPreferencesAutoUpdate(true);
        delegate.setupAutoUpgrade();
        // Held by QPointer because quitting may delete the timer, and a plain pointer would then
        // dangle.
        QPointer<QTimer> timer = delegate.autoUpgradeController()->upgradeTimer();
        QVERIFY(timer && timer->isActive());
        delegate.applicationWillTerminate();
        QCOMPARE(delegate.autoUpgradeController(), nullptr);
        // Either end will do: the timer is gone, or it exists but no longer fires.
        QVERIFY(!timer || !timer->isActive());
        // The tests share one home, so the preference is put back before another delegate is
        // built.
        delegate.agentInformation()->setPreferencesAutoUpdate(false);
    }

    void aNeededUpdateLetsTheUploadWindowGo()
    {
        PZAppDelegate delegate;
        delegate.showStatusItem();
        delegate.setupAutoUpgrade();
        delegate.uploadFile();
        QVERIFY(delegate.uploadLocalWindowController());
        // Calls the controller's callback directly, so no real update has to be found.
        delegate.autoUpgradeControllerNeedUpdate(delegate.autoUpgradeController(), true);
        QCOMPARE(delegate.uploadLocalWindowController(), nullptr);
        delegate.applicationWillTerminate();
    }

private:
    PrivateHome m_home;
};

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_ShellSelfUpgrade test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ShellSelfUpgrade.moc"
