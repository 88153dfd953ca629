// Logout with this computer registered as the user's agent, and quit while a
// transfer runs, against ravelo-service: what the service holds afterwards
// shows the order of the requests and whether the upload was ever completed.
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "App/PZAppDelegate.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/Popover.h"
#include "Platform/UserDefaults.h"
#include "Popup/HUStatusItemPopup.h"
#include "Popup/PZStatusItemPopupTopViewController.h"
#include "SDK/CUserBoard.h"
#include "Support/AlertAnswerer.h"
#include "Support/LocalServiceStart.h"
#include "Support/TestAccount.h"
#include "Support/PrivateHome.h"
#include "Support/PrivateKeyring.h"
#include "Support/EarlierSession.h"
#include "Support/ServiceProcess.h"
#include "Support/PrivateDisplay.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZUploadTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Signing in and starting an agent each wait for the service's password
// hashing, which takes seconds on a machine whose cores are all busy.
constexpr int kSignInWait = 60000;

const QString kPassword = QStringLiteral("logout quit pass 7");
const QString kAgentCode = QStringLiteral("zq33agent77");
constexpr qint64 kMiB = 1024 * 1024;

bool writeRandomFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(int(kMiB), Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

}  // namespace

class tst_ShellLogoutQuit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logoutUnregistersTheAgentFirst();
    void logoutGoesOnWhenUnregisteringFails();
    void declinedQuitKeepsTheTransferRunning();
    void confirmedQuitCancelsTheTransfer();
    void quitFromThePopupClosesThePopoverFirst();

private:
    bool launchSignedIn(bool withAgent);
    QJsonArray agents() { return m_driver.result("driver.agents", {{"user_id", m_userId}}).value("agents").toArray(); }
    QStringList connectionKinds();
    QJsonObject uploads() { return m_driver.result("driver.uploads"); }
    bool startSlowUpload(int* storedBefore);
    bool serviceIdle();

    PrivateKeyring m_keyring;
    QTemporaryDir m_dir;
    QTemporaryDir m_files;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<PZAppDelegate> m_delegate;
    QString m_userId;
    int m_accounts = 0;
};

void tst_ShellLogoutQuit::initTestCase()
{
    // The agent's access code goes to the keychain: a keyring of this test's own, unlocked.
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_files.isValid());
    QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
}

void tst_ShellLogoutQuit::init()
{
    PZAgentInformation(UserDefaults::standardUserDefaults()).clearAll();
}

void tst_ShellLogoutQuit::cleanup()
{
    if (m_delegate) {
        m_delegate->uploadRequestManager()->cancelAllTask();
        m_delegate->applicationWillTerminate();
    }
    m_delegate.reset();
    QFile::remove(userDataFolder() + "/session.json");
    QVERIFY(serviceIdle());
    QTest::qWait(50);
}

QStringList tst_ShellLogoutQuit::connectionKinds()
{
    QStringList kinds;
    for (const QJsonValue& e : m_driver.result("driver.connectionEvents", {{"user_id", m_userId}}).value("events").toArray())
        kinds << e.toObject().value("kind").toString();
    return kinds;
}

bool tst_ShellLogoutQuit::serviceIdle()
{
    return QTest::qWaitFor([this] {
        const QJsonObject u = uploads();
        return u.value("active").toInt(-1) == 0 && u.value("incoming").toInt(-1) == 0;
    },
                           30000);
}

bool tst_ShellLogoutQuit::launchSignedIn(bool withAgent)
{
    const QString email = QStringLiteral("logoutquit%1@example.test").arg(++m_accounts);
    m_userId = TestAccount::create(m_driver, email, kPassword, "Lou", "Quinn").userId;
    if (m_userId.isEmpty())
        return false;
    // Signed in on the application's own data folder, as an earlier run did.
    if (!EarlierSession::signIn(email, kPassword))
        return false;
    if (withAgent) {
        // This computer was set up as the user's agent by an earlier run.
        PZAgentInformation earlier(UserDefaults::standardUserDefaults());
        PZAgentInformation* info = &earlier;
        info->setPreferencesAgentName(QStringLiteral("Lou's desk"));
        info->setPreferencesAgentToken(PZAgentManager::agentUniqueId());
        info->setPreferencesPassCode(kAgentCode);
    }
    m_delegate = std::make_unique<PZAppDelegate>();
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
    if (!QTest::qWaitFor([&] { return m_delegate->userState() == 2 && m_delegate->statusItemPopup()->isEnable(); }, kSignInWait))
        return false;
    if (!withAgent)
        return true;
    return QTest::qWaitFor([&] {
        const QJsonArray list = agents();
        return m_delegate->agentManager()->isRegistered() && list.size() == 1
            && list.first().toObject().value("online").toBool();
    },
                           kSignInWait);
}

void tst_ShellLogoutQuit::logoutUnregistersTheAgentFirst()
{
    QVERIFY(launchSignedIn(true));
    QCOMPARE(agents().first().toObject().value("unique_id").toString(), PZAgentManager::agentUniqueId());
    // A slow unregistration: the logout must wait for it. Long enough that a
    // loaded machine still looks at it while it waits.
    m_driver.call("driver.armFault", {{"op", "agent.unregister"}, {"kind", "delay"}, {"ms", 5000}});
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    m_delegate->logoutMenuClick();
    QCOMPARE(alert.message, QStringLiteral("Do you want to logout?"));
    // The agent goes offline first, and is still known while its unregistration waits.
    QTRY_VERIFY_WITH_TIMEOUT(!agents().isEmpty() && !agents().first().toObject().value("online").toBool(), 5000);
    QTest::qWait(500);
    QCOMPARE(agents().size(), 1);
    QVERIFY(!connectionKinds().contains("logged_out"));
    QCOMPARE(m_delegate->userState(), 2);

    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 0, 10000);
    QCOMPARE(agents().size(), 0);
    QCOMPARE(connectionKinds().last(), QStringLiteral("logged_out"));
    QVERIFY(!m_delegate->agentManager()->isRegistered());
    QVERIFY(m_delegate->agentInformation()->getPreferencesAgentToken().isEmpty());
    QVERIFY(!QFile::exists(userDataFolder() + "/session.json"));
}

void tst_ShellLogoutQuit::logoutGoesOnWhenUnregisteringFails()
{
    QVERIFY(launchSignedIn(true));
    m_driver.call("driver.armFault", {{"op", "agent.unregister"}, {"kind", "fail"}, {"code", 500}, {"message", "down"}});
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    m_delegate->logoutMenuClick();
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->userState(), 0, 10000);
    QCOMPARE(connectionKinds().last(), QStringLiteral("logged_out"));
    // The service still knows the agent (its unregistration failed), offline.
    const QJsonArray left = agents();
    QCOMPARE(left.size(), 1);
    QVERIFY(!left.first().toObject().value("online").toBool());
    QVERIFY(!QFile::exists(userDataFolder() + "/session.json"));
    QTRY_VERIFY(!m_delegate->statusItemPopup()->isEnable());
    // The next account to sign in finds no agent of this one: nothing linked,
    // no name or code to show.
    PZAgentManager* manager = m_delegate->agentManager();
    QVERIFY(!manager->isRegistered());
    QCOMPARE(manager->name(), QString());
    QCOMPARE(manager->passcode(), QString());
    QCOMPARE(manager->uniqueId(), QString());
}

bool tst_ShellLogoutQuit::startSlowUpload(int* storedBefore)
{
    const QString file = m_files.filePath(QStringLiteral("slow-%1.bin").arg(m_accounts));
    if (!writeRandomFile(file, 16 * kMiB))
        return false;
    const QString boardId = m_driver.result("driver.createBoard", {{"user_id", m_userId}, {"name", "Quit test"}})
                                .value("board_id")
                                .toString();
    if (boardId.isEmpty())
        return false;
    *storedBefore = int(uploads().value("uploads").toArray().size());
    // About 64 KiB each 40 ms: the body takes some ten seconds to arrive.
    m_driver.call("driver.armUploadFault", {{"code", 0}, {"pause_ms", 40}});
    m_delegate->uploadRequestManager()->uploadFiles({QUrl::fromLocalFile(file)}, {std::make_shared<CUserBoard>(boardId)});
    return QTest::qWaitFor([this] { return uploads().value("active").toInt() == 1; }, 20000)
        && m_delegate->uploadRequestManager()->isRunning();
}

void tst_ShellLogoutQuit::declinedQuitKeepsTheTransferRunning()
{
    QVERIFY(launchSignedIn(false));
    int before = 0;
    QVERIFY(startSlowUpload(&before));
    // The hub's transfer manager works in the hub's session.
    const QList<PZBaseTask*> tasks = m_delegate->uploadRequestManager()->taskArray();
    QCOMPARE(tasks.size(), 1);
    auto* task = qobject_cast<PZUploadTask*>(tasks.first());
    QVERIFY(task);
    QVERIFY2(task->workFolder().startsWith(m_delegate->binderSDK()->getResourceTempFolder() + u'/'), qPrintable(task->workFolder()));
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn + 1);
    m_delegate->terminate();
    QCOMPARE(alert.message, QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?"));
    QCOMPARE(alert.buttons, (QStringList{"Quit", "Cancel"}));
    QVERIFY(m_delegate->binderSDK());
    QCOMPARE(m_delegate->userState(), 2);
    QVERIFY(m_delegate->uploadRequestManager()->isRunning());
    QTest::qWait(500);
    QCOMPARE(uploads().value("active").toInt(), 1);
}

void tst_ShellLogoutQuit::confirmedQuitCancelsTheTransfer()
{
    QVERIFY(launchSignedIn(false));
    int before = 0;
    QVERIFY(startSlowUpload(&before));
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    m_delegate->terminate();
    QCOMPARE(alert.message, QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?"));
    QVERIFY(!m_delegate->uploadRequestManager()->isRunning());
    QVERIFY(!m_delegate->binderSDK());
    QVERIFY(serviceIdle());
    QTest::qWait(500);
    QCOMPARE(int(uploads().value("uploads").toArray().size()), before);
    // The cached session stays for the next start.
    QVERIFY(QFile::exists(userDataFolder() + "/session.json"));
}

void tst_ShellLogoutQuit::quitFromThePopupClosesThePopoverFirst()
{
    // Nothing to ask: the application ends at once, and the popover with it.
    QVERIFY(launchSignedIn(false));
    HUStatusItemPopup* popup = m_delegate->statusItemPopup();
    popup->showPopoverAnimated(false);
    QVERIFY(QTest::qWaitForWindowExposed(popup->popover()));
    auto* top = popup->popover()->findChild<PZStatusItemPopupTopViewController*>();
    QVERIFY(top);
    QSignalSpy closed(popup->popover(), &Popover::didClose);
    top->quitMenuItem()->trigger();
    QVERIFY(!m_delegate->binderSDK());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!popup->popover()->isShown());
}

int main(int argc, char** argv)
{
    PrivateDisplay display;
    if (!display.start())
        return 1;
    // As the application does: the web client's module finds the engine's GL set up.
    PZWebEngineGraphics::deferUntilFirstWebPage();
    QApplication app(argc, argv);
    tst_ShellLogoutQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ShellLogoutQuit.moc"
