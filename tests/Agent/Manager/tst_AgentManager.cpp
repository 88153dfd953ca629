// The agent manager against ravelo-service as a process, with the settings in
// a defaults file of its own and the access code in gnome-keyring.
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateKeyring.h"
#include "Support/SdkRecorder.h"
#include "Support/SdkSignIn.h"
#include "Support/ServiceProcess.h"

#include <QJsonArray>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {
// Signing in and starting an agent each wait for the service's password
// hashing, which takes seconds on a machine whose cores are all busy.
constexpr int kSignInWait = 60000;
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("manager pass 3");
using Report = PZAgentManagerDelegate::Report;

// Answers the reports it is told to, and writes them down.
class ManagerRecorder : public QObject, public PZAgentManagerDelegate {
public:
    // The set of answers makes one recorder stand in for different callers: the manager asks
    // respondsToAgentReport() and leaves out reports that are not in the set.
    explicit ManagerRecorder(QSet<Report> answers)
        : m_answers(std::move(answers)) {}
    // Reports in the order they arrived, as "startSuccess:" with the agent's id or "startFailed:"
    // with the code. The message text is dropped, so expected lists do not depend on its wording.
    QStringList events;

    bool respondsToAgentReport(Report report) const override { return m_answers.contains(report); }
    void agentManagerRegisterSuccess(PZAgentManager*, const QString& id) override { events << QStringLiteral("registerSuccess:") + id; }
    void agentManagerRegisterFailedWithMessage(PZAgentManager*, qint32 code, const QString&) override
    {
        events << QStringLiteral("registerFailed:%1").arg(code);
    }
    void agentManagerStartAgentSuccess(PZAgentManager*, const QString& id) override { events << QStringLiteral("startSuccess:") + id; }
    void agentManagerStartAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString&) override
    {
        events << QStringLiteral("startFailed:%1").arg(code);
    }
    void agentManagerStopAgentSuccess(PZAgentManager*, const QString& id) override { events << QStringLiteral("stopSuccess:") + id; }
    void agentManagerStopAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString&) override
    {
        events << QStringLiteral("stopFailed:%1").arg(code);
    }
    void agentManagerUpdateSuccess(PZAgentManager*, const QString& id) override { events << QStringLiteral("updateSuccess:") + id; }
    void agentManagerUpdateFailedWithMessage(PZAgentManager*, qint32 code, const QString&) override
    {
        events << QStringLiteral("updateFailed:%1").arg(code);
    }
    void agentManagerUnregisterAgentSuccess(PZAgentManager*, const QString& id) override
    {
        events << QStringLiteral("unregisterSuccess:") + id;
    }
    void agentManagerUnregisterAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString&) override
    {
        events << QStringLiteral("unregisterFailed:%1").arg(code);
    }

private:
    QSet<Report> m_answers;
};

// What the application delegate answers, and what the set-up window answers.
const QSet<Report> kAppDelegate = {Report::StartAgentSuccess, Report::StartAgentFailed, Report::UnregisterAgentSuccess,
                                   Report::UnregisterAgentFailed};
// Unlike the application delegate this one also hears about updates, which the cases changing the
// name or the code wait for.
const QSet<Report> kPreferences = {Report::StartAgentSuccess, Report::StartAgentFailed, Report::UpdateSuccess,
                                   Report::UpdateFailed, Report::UnregisterAgentSuccess, Report::UnregisterAgentFailed};
// The register reports are answered by this set alone, so a start made with it gives two events,
// first registerSuccess and then startSuccess.
const QSet<Report> kSetUpWindow = {Report::RegisterSuccess, Report::RegisterFailed, Report::StartAgentSuccess,
                                   Report::StartAgentFailed};

// Two unusual texts, used as the access codes in the cases here so that the last one can search
// the settings file and the log for them.
const QString kCodes[] = {QStringLiteral("zq11first55"), QStringLiteral("zq22second66")};
}

// One service process, one keyring and one settings file serve the whole run. A case signs in a
// new account with signedIn(), or goes on to a running agent with started(), sends requests
// through the manager, and waits for the recorder's events. It then compares three places: the
// manager's own state, the stored settings with the keychain, and what the service reports through
// the driver. Settings carry over from case to case, and the last case depends on what the others
// left in the log.
class tst_AgentManager : public QObject {
    Q_OBJECT

private:
    PrivateKeyring m_keyring;
    QTemporaryDir m_serviceData;
    // Declared after its data folder, so the process object is destroyed before the folder is
    // deleted.
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    // Numbers the accounts, so that each sign-in gets an email of its own and an agent count on
    // the service concerns a single case.
    int m_accounts = 0;

    // The order of the members matters when a client is dropped: they go in reverse, first the
    // manager, then the login and the session, and after those the recorder and the data folder
    // the session was given.
    struct Client {
        QTemporaryDir data;
        SdkRecorder rec;
        QString userId;
        std::unique_ptr<RiZevadoRED> session;
        std::unique_ptr<UserRegisterLoginModel> login;
        std::unique_ptr<PZAgentManager> manager;
    };

    // Returns null when the sign-in fails. A helper with a return value cannot use QVERIFY, which
    // leaves with a bare return, so the callers check the pointer.
    std::unique_ptr<Client> signedIn()
    {
        auto c = std::make_unique<Client>();
        // The manager exists before the sign-in and is handed no session; it gets the test's
        // settings object, which init() has made anew for the case.
        c->manager = std::make_unique<PZAgentManager>(info());
        const QString email = QStringLiteral("manager%1@example.test").arg(++m_accounts);
        QJsonObject args;
        args.insert(QStringLiteral("email"), email);
        args.insert(QStringLiteral("password"), kPassword);
        c->userId = m_driver.result(QStringLiteral("driver.createAccount"), args).value(QStringLiteral("user_id")).toString();
        if (!signInSdkSession(c->session, c->login, c->rec, kApp, c->data.path(), email, kPassword, kSignInWait))
            return nullptr;
        return c;
    }

    // Signs in and waits until the agent runs. The recorder does not answer register reports, so
    // the first event is already the outcome of the start, and anything but startSuccess gives
    // null.
    std::unique_ptr<Client> started(const QString& name, const QString& code)
    {
        auto c = signedIn();
        if (!c)
            return nullptr;
        ManagerRecorder d(kAppDelegate);
        c->manager->startAgentWithName(name, code, &d);
        if (!QTest::qWaitFor([&] { return !d.events.isEmpty(); }, kSignInWait) || !d.events.first().startsWith(QLatin1String("startSuccess")))
            return nullptr;
        return c;
    }

    // The account's first agent as the service knows it, which shows whether a change really
    // arrived there and was not just noted by the manager.
    QJsonObject serviceAgent(const QString& userId)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        return m_driver.result(QStringLiteral("driver.agents"), args).value(QStringLiteral("agents")).toArray().first().toObject();
    }
    int serviceAgentCount(const QString& userId)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        return int(m_driver.result(QStringLiteral("driver.agents"), args).value(QStringLiteral("agents")).toArray().size());
    }
    // The service is asked whether a code matches; it does not hand the code out. A reply without
    // "matches" counts as false.
    bool serviceCodeIs(const QString& userId, const QString& code)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        args.insert(QStringLiteral("unique_id"), PZAgentManager::agentUniqueId());
        args.insert(QStringLiteral("passcode"), code);
        return m_driver.result(QStringLiteral("driver.agentPasscodeMatches"), args).value(QStringLiteral("matches")).toBool();
    }
    // Makes the service refuse a request of the named kind with the given code. The fault is used
    // up by one request: with two updates under way, the first is refused and the second goes
    // through. It therefore has to be armed after started(), or the helper's own start could use
    // it up.
    void armFault(const QString& op, int code)
    {
        QJsonObject fault;
        fault.insert(QStringLiteral("op"), op);
        fault.insert(QStringLiteral("code"), code);
        QCOMPARE(m_driver.call(QStringLiteral("driver.armFault"), fault).value(QStringLiteral("code")).toInt(), 0);
    }
    // The agent's settings of the case under way, on the test's defaults.
    std::unique_ptr<PZAgentInformation> m_info;
    PZAgentInformation* info() const { return m_info.get(); }
    static UserDefaults* defaults() { return UserDefaults::standardUserDefaults(); }
    // Reads the keychain directly, so the answer does not come from what the settings object
    // remembers.
    static std::optional<QString> keychainCode()
    {
        return Keychain::password(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
        // The log goes into the test's own folder: the build folder is not the
        // test user's to write.
        qputenv("RAVELO_TEST_TRACER_OUT", QFile::encodeName(m_keyring.folder() + QStringLiteral("/trace.log")));
        // Set together with the log's path before any settings are opened or the service is
        // started. The reset that follows makes the standard defaults open this file.
        qputenv("RAVELO_DEFAULTS_FILE", (m_keyring.folder() + QStringLiteral("/defaults.conf")).toLocal8Bit());
        UserDefaults::resetStandardUserDefaults();
        QVERIFY(m_serviceData.isValid());
        QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));
    }

    // Runs before each case and each data row. The settings object is new, but it reads the same
    // file, so values stored by an earlier case are still there.
    void init() { m_info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults()); }
    // By now the case has returned and its managers are gone, so none is left with a pointer to
    // the settings object.
    void cleanup() { m_info.reset(); }

    void uniqueIdIsQoagentAndTheAddress()
    {
        // The address is put into capitals behind the fixed prefix, which gives 7 + 12 = 19
        // characters.
        QCOMPARE(PZAgentManager::agentUniqueIdForAddress(QStringLiteral("0a1b2c3d4e5f")), QStringLiteral("QOAGENT0A1B2C3D4E5F"));
        // With no address there is still an id of the same length, and asking again gives the same
        // one. A value made up anew on each call would make the computer look like a different
        // agent.
        const QString fallback = PZAgentManager::agentUniqueIdForAddress(QString());
        QCOMPARE(fallback.size(), 19);
        QCOMPARE(fallback, PZAgentManager::agentUniqueIdForAddress(QString()));
        QVERIFY(QRegularExpression(QStringLiteral("^QOAGENT[0-9A-F]{12}$")).match(PZAgentManager::agentUniqueId()).hasMatch());
    }

    void startStoresTheIdentity_data()
    {
        QTest::addColumn<bool>("fromSetUpWindow");
        QTest::newRow("application delegate") << false;
        QTest::newRow("set-up window") << true;
    }
    void startStoresTheIdentity()
    {
        QFETCH(bool, fromSetUpWindow);
        auto c = signedIn();
        QVERIFY(c);
        // Set on purpose, so that the check below shows the start clearing it and not just finding
        // it unset.
        info()->setPreferencesDisableAgent(true);
        ManagerRecorder d(fromSetUpWindow ? kSetUpWindow : kAppDelegate);
        // The 0 says that the request was taken, not that the agent runs. The manager is still
        // unregistered on the next line, because the answer comes later through the event loop.
        QCOMPARE(c->manager->startAgentWithName(QStringLiteral("Kim's computer"), kCodes[0], &d), 0);
        QVERIFY(!c->manager->isRegistered());
        const QString id = PZAgentManager::agentUniqueId();
        // Both callers cause the same requests; the difference lies in which reports they answer.
        // The set-up window hears of the registration before the start.
        const QStringList expected = fromSetUpWindow ? QStringList{"registerSuccess:" + id, "startSuccess:" + id}
                                                     : QStringList{"startSuccess:" + id};
        QTRY_COMPARE_WITH_TIMEOUT(d.events, expected, 10000);
        // The start report clears the delegate it went to.
        QCOMPARE(c->manager->delegate(), nullptr);
        QVERIFY(c->manager->isRegistered());
        QVERIFY(c->manager->isOnline());
        QCOMPARE(c->manager->name(), QStringLiteral("Kim's computer"));
        QCOMPARE(c->manager->passcode(), kCodes[0]);

        QCOMPARE(defaults()->stringForKey(QStringLiteral("MacAgentName")), QStringLiteral("Kim's computer"));
        QCOMPARE(defaults()->stringForKey(QStringLiteral("MacAgentToken")), id);
        QVERIFY(!defaults()->boolForKey(QStringLiteral("DisableAgent")));
        QCOMPARE(info()->getPreferencesPassCode(), kCodes[0]);
        QCOMPARE(keychainCode(), std::optional<QString>(kCodes[0]));
        QVERIFY(serviceCodeIs(c->userId, kCodes[0]));
        QCOMPARE(serviceAgent(c->userId).value(QStringLiteral("os_type")).toInt(), 100);
    }

    void updatesChangeNameAndCode()
    {
        auto c = started(QStringLiteral("Kim's computer"), kCodes[0]);
        QVERIFY(c);
        ManagerRecorder d(kPreferences);
        // The manager stores the new name once the service has accepted it, so the event is waited
        // for before the settings are read.
        c->manager->updateName(QStringLiteral("Studio"), &d);
        QTRY_COMPARE_WITH_TIMEOUT(d.events, QStringList{"updateSuccess:" + PZAgentManager::agentUniqueId()}, 10000);
        QCOMPARE(defaults()->stringForKey(QStringLiteral("MacAgentName")), QStringLiteral("Studio"));
        QCOMPARE(serviceAgent(c->userId).value(QStringLiteral("name")).toString(), QStringLiteral("Studio"));
        QCOMPARE(c->manager->delegate(), nullptr);

        c->manager->updatePassward(kCodes[1], &d);
        // The same recorder is used again, so its list grows to two events and the last one
        // belongs to the code.
        QTRY_COMPARE_WITH_TIMEOUT(d.events.size(), 2, 10000);
        QCOMPARE(d.events.last(), "updateSuccess:" + PZAgentManager::agentUniqueId());
        QCOMPARE(keychainCode(), std::optional<QString>(kCodes[1]));
        QVERIFY(serviceCodeIs(c->userId, kCodes[1]));
        // The old code must stop matching; otherwise the service could have added the new code
        // beside it.
        QVERIFY(!serviceCodeIs(c->userId, kCodes[0]));
    }

    void eachRequestReportsToItsOwnCaller()
    {
        auto c = started(QStringLiteral("Kim's computer"), kCodes[0]);
        QVERIFY(c);
        // The tab changes the name and the code at once; the start at sign-in
        // asks for a stop meanwhile. Nobody hears another's answer.
        ManagerRecorder name(kPreferences);
        ManagerRecorder code(kPreferences);
        // Takes the stop reports on top of the application's set, as kAppDelegate does not answer
        // them and the recorder would stay empty.
        ManagerRecorder stopper(kAppDelegate + QSet<Report>{Report::StopAgentSuccess, Report::StopAgentFailed});
        armFault(QStringLiteral("agent.update"), 409);
        // Sent first, so this is the update that meets the armed 409. The name and the stop follow
        // without waiting, which leaves three requests open at once with a different caller for
        // each.
        c->manager->updatePassward(kCodes[1], &code);
        c->manager->updateName(QStringLiteral("Studio"), &name);
        c->manager->stopAgentWithDelegate(&stopper);
        const QString id = PZAgentManager::agentUniqueId();
        QTRY_COMPARE_WITH_TIMEOUT(code.events, QStringList{"updateFailed:409"}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(name.events, QStringList{"updateSuccess:" + id}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stopper.events, QStringList{"stopSuccess:" + id}, 10000);
        // Gives a stray second report time to arrive; the counts below would otherwise be taken
        // too early to notice it.
        QTest::qWait(200);
        QCOMPARE(code.events.size(), 1);
        QCOMPARE(name.events.size(), 1);
        QCOMPARE(c->manager->delegate(), nullptr);
        // The refused code is not kept, nor stored with the accepted name.
        QCOMPARE(c->manager->passcode(), kCodes[0]);
        QCOMPARE(keychainCode(), std::optional<QString>(kCodes[0]));
        QVERIFY(serviceCodeIs(c->userId, kCodes[0]));
        QCOMPARE(c->manager->name(), QStringLiteral("Studio"));
        QCOMPARE(defaults()->stringForKey(QStringLiteral("MacAgentName")), QStringLiteral("Studio"));
    }

    void aLinkAfterTheSessionEndedReachesTheService()
    {
        auto first = started(QStringLiteral("Kim's computer"), kCodes[0]);
        QVERIFY(first);
        // Taken out of the client so that the manager outlives the session it was working with.
        std::unique_ptr<PZAgentManager> manager = std::move(first->manager);
        // Signed out while an answer was still on its way: the session
        // cleans the agent's model up under the manager.
        ManagerRecorder late(kAppDelegate);
        // The answer cannot have been delivered yet, as the event loop does not run between the
        // request and the session's clean-up on the next line. Its caller must hear nothing, even
        // later.
        manager->unregisterAgentWithDelegate(&late);
        first->session->cleanup();
        first.reset();

        auto second = signedIn();
        QVERIFY(second);
        ManagerRecorder d(kPreferences);
        // The first manager is used here, not the one signedIn() made for the second client. It
        // has to let go of the ended session's model and find the new one; the name is then looked
        // up under the second account. An empty code is accepted as well.
        QCOMPARE(manager->startAgentWithName(QStringLiteral("Second"), QString(), &d), 0);
        QTRY_COMPARE_WITH_TIMEOUT(d.events, QStringList{"startSuccess:" + PZAgentManager::agentUniqueId()}, 10000);
        QCOMPARE(serviceAgent(second->userId).value(QStringLiteral("name")).toString(), QStringLiteral("Second"));
        QVERIFY(late.events.isEmpty());
    }

    void injectedFailuresArriveWithTheirCode_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("update") << "agent.update" << 409 << "updateFailed:409";
        QTest::newRow("start") << "agent.start" << 503 << "startFailed:503";
        // A start registers first, so a refusal at that step has to end the whole request: one
        // registerFailed and no start report after it.
        QTest::newRow("register") << "agent.register" << 403 << "registerFailed:403";
    }
    void injectedFailuresArriveWithTheirCode()
    {
        QFETCH(QString, op);
        QFETCH(int, code);
        QFETCH(QString, expected);
        auto c = started(QStringLiteral("Kim's computer"), kCodes[0]);
        QVERIFY(c);
        // Remembered after the successful start, so the check at the end compares with a name that
        // was really stored.
        const QString storedName = defaults()->stringForKey(QStringLiteral("MacAgentName"));
        armFault(op, code);
        // The two sets together cover the register, start and update reports, so a report of the
        // wrong kind would show up as an extra event instead of going unnoticed.
        ManagerRecorder d(kSetUpWindow + kPreferences);
        if (op == QLatin1String("agent.update"))
            c->manager->updateName(QStringLiteral("Never stored"), &d);
        else
            c->manager->startAgentWithName(QStringLiteral("Never stored"), kCodes[1], &d);
        QTRY_COMPARE_WITH_TIMEOUT(d.events, QStringList{expected}, 10000);
        QTest::qWait(200);
        QCOMPARE(d.events.size(), 1);
        QCOMPARE(defaults()->stringForKey(QStringLiteral("MacAgentName")), storedName);
        QCOMPARE(keychainCode(), std::optional<QString>(kCodes[0]));
    }

    // The agent is online when the unregistration is asked for, so the manager has to stop it
    // first. A refused stop must not keep the agent registered: both rows expect the same end.
    void unregisterWhileOnlineStopsFirst_data()
    {
        QTest::addColumn<bool>("stopFails");
        QTest::newRow("stop accepted") << false;
        QTest::newRow("stop refused") << true;
    }
    void unregisterWhileOnlineStopsFirst()
    {
        QFETCH(bool, stopFails);
        auto c = started(QStringLiteral("Kim's computer"), kCodes[0]);
        QVERIFY(c);
        // Gives the clean-up folders to remove, so that hasFolders() being false afterwards means
        // something.
        info()->setPreferencesFolders({{{QStringLiteral("name"), QStringLiteral("Docs")}, {QStringLiteral("path"), QStringLiteral("/d")}}});
        if (stopFails)
            armFault(QStringLiteral("agent.stop"), 500);
        ManagerRecorder d(kAppDelegate);
        c->manager->unregisterAgentWithDelegate(&d);
        // The unregistration's report carries no id: it is already cleared.
        QTRY_COMPARE_WITH_TIMEOUT(d.events, QStringList{"unregisterSuccess:"}, 10000);
        // Answered: nobody waits any more.
        QCOMPARE(c->manager->delegate(), nullptr);
        QVERIFY(!c->manager->isRegistered());
        QVERIFY(!c->manager->isOnline());
        QVERIFY(c->manager->name().isEmpty());
        QCOMPARE(serviceAgentCount(c->userId), 0);
        for (const char* gone : {"MacAgentName", "MacAgentToken"})
            QVERIFY2(!defaults()->hasKey(QString::fromLatin1(gone)), gone);
        QVERIFY(!info()->hasFolders());
        QCOMPARE(keychainCode(), std::nullopt);
        // The unregistration leaves the agent switched off in the settings. A later start turns
        // the flag back, as startStoresTheIdentity shows.
        QVERIFY(defaults()->boolForKey(QStringLiteral("DisableAgent")));
    }

    void unregisterFailureKeepsEverything()
    {
        auto c = started(QStringLiteral("Kim's computer"), kCodes[0]);
        QVERIFY(c);
        // Stopped beforehand so that the unregistration does not begin with a stop. Nobody is
        // given to report to, so the case watches isOnline() instead of waiting for an event.
        c->manager->stopAgentWithDelegate(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!c->manager->isOnline(), 10000);
        armFault(QStringLiteral("agent.unregister"), 403);
        ManagerRecorder d(kAppDelegate);
        c->manager->unregisterAgentWithDelegate(&d);
        QTRY_COMPARE_WITH_TIMEOUT(d.events, QStringList{"unregisterFailed:403"}, 10000);
        QVERIFY(c->manager->isRegistered());
        // A refused unregistration must not clean up early: the name is still stored and the
        // service still has the agent, so the two sides agree.
        QCOMPARE(defaults()->stringForKey(QStringLiteral("MacAgentName")), QStringLiteral("Kim's computer"));
        QCOMPARE(serviceAgentCount(c->userId), 1);
    }

    void withoutAModelAnUpdateIsRefused()
    {
        // No sign-in comes before this one, so the manager has no session to send a request
        // through.
        PZAgentManager manager(info());
        ManagerRecorder d(kPreferences + kAppDelegate);
        // Nothing can carry it: the caller hears so, later, and the name is not taken.
        manager.updateName(QStringLiteral("x"), &d);
        // The refusal must not arrive from within updateName() itself, where the caller may not be
        // ready for it. It comes through the event loop, with -1 instead of a code from the
        // service.
        QVERIFY(d.events.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(d.events, QStringList{QStringLiteral("updateFailed:-1")}, 5000);
        QVERIFY(manager.name().isEmpty());
        // An unregistration has nothing to undo and reports nothing.
        manager.unregisterAgentWithDelegate(&d);
        QTest::qWait(200);
        QCOMPARE(d.events.size(), 1);
        QVERIFY(!manager.isRegistered());
    }

    // Has to stay behind the other cases. QtTest runs them in the order they are declared, and the
    // settings file and the log are worth searching only after codes have been set, changed and
    // refused.
    void accessCodesNeverReachTheDefaultsOrTheLog()
    {
        // Writes out what is still in memory, so that a code on its way to the file would be found
        // too.
        UserDefaults::standardUserDefaults()->synchronize();
        QFile file(UserDefaults::standardFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QFile trace(qEnvironmentVariable("RAVELO_TEST_TRACER_OUT"));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QByteArray log = trace.readAll();
        // The log is written: the failures above are in it.
        QVERIFY(log.contains("code = 409"));
        for (const QString& code : kCodes) {
            QVERIFY(!stored.contains(code.toUtf8()));
            QVERIFY(!log.contains(code.toUtf8()));
        }
    }
};

// Gives the test an event loop without a display, which the waits for the service's answers need.
QTEST_GUILESS_MAIN(tst_AgentManager)
#include "tst_AgentManager.moc"
