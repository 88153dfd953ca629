// The agent's server model against ravelo-service running as a process: its
// own requests in callback order, and device requests from the test driver.
#include "SDK/QoAgentServeModel.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/LocalServiceStart.h"
#include "Support/SdkRecorder.h"
#include "Support/SdkSignIn.h"
#include "Support/ServiceProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QWebSocket>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Signing in and starting an agent each wait for the service's password
// hashing, which takes seconds on a machine whose cores are all busy.
constexpr int kSignInWait = 60000;
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("agent pass 9");
// The tests reuse this one id. What keeps them apart is the fresh account that signedInClient()
// makes each time, since the driver looks agents up by user.
const QString kAgentId = QStringLiteral("QOAGENT0A1B2C3D4E5F");

// Writes each callback down; device requests go to the handler set for them.
class AgentRecorder : public QObject, public QoAgentServeModelDelegate {
public:
    // Callbacks as short texts in arrival order. Tests mostly compare the whole list, so an extra,
    // repeated or misplaced callback fails them as well as a lacking one.
    QStringList events;
    QoAgentServeModel* model = nullptr;
    // May be left empty: the request is then written down but gets no answer, which
    // offeredFileUnansweredTimesOut() depends on.
    std::function<void(const QoAgentRequestPtr&)> onRequest;
    QoAgentRequestPtr lastRequest;
    // A test sets inCall around a call into the model. If a callback arrives in that span, note()
    // sets insideCall, which shows that the model reported before its method had returned.
    // insideCall is not reset, so one early callback is enough to fail the later check.
    bool inCall = false;
    bool insideCall = false;

    void onRegisterSuccess() override { note(QStringLiteral("registerSuccess")); }
    void onRegisterFailed(qint32 code, const QString&) override { note(QStringLiteral("registerFailed:%1").arg(code)); }
    void onStartAgentSuccess() override { note(QStringLiteral("startSuccess")); }
    void onStartAgentFailed(qint32 code, const QString&) override { note(QStringLiteral("startFailed:%1").arg(code)); }
    void onStopAgentSuccess() override { note(QStringLiteral("stopSuccess")); }
    void onStopAgentFailed(qint32 code, const QString&) override { note(QStringLiteral("stopFailed:%1").arg(code)); }
    void onUpdateSuccess() override { note(QStringLiteral("updateSuccess")); }
    void onUpdateFailed(qint32 code, const QString&) override { note(QStringLiteral("updateFailed:%1").arg(code)); }
    void onUnregisterSuccess() override { note(QStringLiteral("unregisterSuccess")); }
    void onUnregisterFailed(qint32 code, const QString&) override { note(QStringLiteral("unregisterFailed:%1").arg(code)); }
    void onListFolderRequest(const QoAgentRequestPtr& r) override { request(QStringLiteral("list"), r); }
    void onPreviewFileRequest(const QoAgentRequestPtr& r) override { request(QStringLiteral("preview"), r); }
    // The words here differ from the driver's kinds: upload_resource is noted as "fetch" and
    // download_file as "offer".
    void onUploadResourceRequest(const QoAgentRequestPtr& r) override { request(QStringLiteral("fetch"), r); }
    void onQueryUploadProgressRequest(const QoAgentRequestPtr& r) override { request(QStringLiteral("progress"), r); }
    void onDownloadFileRequest(const QoAgentRequestPtr& r) override { request(QStringLiteral("offer"), r); }
    void onFileResponseCompleted(const QoAgentRequestPtr&) override { note(QStringLiteral("fileCompleted")); }
    // The code goes into the log but the message text is dropped, as in the other failure
    // callbacks.
    void onFileResponseFailed(const QoAgentRequestPtr&, qint32 code, const QString&) override
    {
        note(QStringLiteral("fileFailed:%1").arg(code));
    }

private:
    // Notes the request before running the handler, so that its entry stands ahead of callbacks
    // caused by the handler's own answer. A folder request for Docs is noted as "list:Docs", and
    // one with an empty path as "list:".
    void request(const QString& kind, const QoAgentRequestPtr& r)
    {
        lastRequest = r;
        note(kind + QLatin1Char(':') + r->getParentPath());
        if (onRequest)
            onRequest(r);
    }
    void note(const QString& e)
    {
        // inCall is true only while the test is still inside a model method, so getting here then
        // means a synchronous callback.
        if (inCall)
            insideCall = true;
        events.append(e);
    }
};

// Gives lower-case hex, the form in which the service's answer carries its md5.
QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
}

// The tests share one service process and one driver connection, both set up in initTestCase().
// They stay independent because each makes its own account through signedInClient() or
// onlineClient(), and then checks two sides: what the model reported to its recorder, and what the
// driver says the service holds.
class tst_AgentService : public QObject {
    Q_OBJECT

private:
    // Declared before the process so that it is destroyed after it: the service object is gone
    // before its data folder is removed.
    QTemporaryDir m_serviceData;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    int m_accounts = 0;

    // One signed-in user with a session and an agent model of its own.
    struct Client {
        // The order of these members matters. They are destroyed from the bottom up: model, login,
        // session, then the recorders that were handed to them, and the data folder last. Moving a
        // recorder below the object that reports to it would leave that object with a dangling
        // pointer during teardown.
        QTemporaryDir data;
        SdkRecorder rec;
        AgentRecorder agent;
        QString userId;
        std::unique_ptr<RiZevadoRED> session;
        std::unique_ptr<UserRegisterLoginModel> login;
        std::unique_ptr<QoAgentServeModel> model;
    };

    // Creates the account through the driver, then signs in to it through the SDK. Returns null
    // when the sign-in does not succeed within kSignInWait, so callers check the pointer before
    // using it.
    std::unique_ptr<Client> signedInClient()
    {
        auto c = std::make_unique<Client>();
        const QString email = QStringLiteral("agent%1@example.test").arg(++m_accounts);
        QJsonObject args;
        args.insert(QStringLiteral("email"), email);
        args.insert(QStringLiteral("password"), kPassword);
        args.insert(QStringLiteral("first_name"), QStringLiteral("Kim"));
        args.insert(QStringLiteral("last_name"), QStringLiteral("Park"));
        // This id names the user in the later driver calls; the SDK side is not asked for it.
        c->userId = m_driver.result(QStringLiteral("driver.createAccount"), args).value(QStringLiteral("user_id")).toString();
        if (!signInSdkSession(c->session, c->login, c->rec, kApp, c->data.path(), email, kPassword, kSignInWait))
            return nullptr;
        // The recorder lives inside the heap-allocated Client, so its address stays valid when the
        // unique_ptr is handed to the caller.
        c->model = std::make_unique<QoAgentServeModel>(&c->agent);
        c->agent.model = c->model.get();
        return c;
    }

    // A client whose agent is started; the start's reports are cleared.
    std::unique_ptr<Client> onlineClient(const QString& passcode = QString())
    {
        // Builds on signedInClient() and passes its null on. The agent starts with the given
        // passcode, or with none by default.
        auto c = signedInClient();
        if (!c)
            return nullptr;
        c->model->startAgentWithUniqueId(kAgentId, QStringLiteral("Kim's computer"), 100, passcode);
        // Looks for the one entry instead of comparing the list, because a first start also
        // reports registerSuccess. A failed start is not looked for: it uses up the whole wait and
        // then gives null.
        if (!QTest::qWaitFor([&] { return c->agent.events.contains(QStringLiteral("startSuccess")); }, kSignInWait))
            return nullptr;
        // Lets each test compare the complete list against only what its own actions caused.
        c->agent.events.clear();
        return c;
    }

    // Makes the service refuse the named operation with this code. Tests arm it right before the
    // request it is meant for, and again before a second one. A failed check here leaves only this
    // helper: the calling test is marked as failed but runs on.
    void armFault(const QString& op, int code)
    {
        QJsonObject fault;
        fault.insert(QStringLiteral("op"), op);
        fault.insert(QStringLiteral("code"), code);
        fault.insert(QStringLiteral("message"), QStringLiteral("Refused by the test."));
        QCOMPARE(m_driver.call(QStringLiteral("driver.armFault"), fault).value(QStringLiteral("code")).toInt(), 0);
    }

    // The service's own record of the user's agents, used to confirm that what the model says
    // about itself also holds on the other side.
    QJsonArray agentsOf(const QString& userId)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        return m_driver.result(QStringLiteral("driver.agents"), args).value(QStringLiteral("agents")).toArray();
    }

    // Asks the service to compare a candidate code instead of reading the stored one back. Whether
    // a code is set at all is seen from has_passcode in agentsOf().
    bool passcodeMatches(const QString& userId, const QString& passcode)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        args.insert(QStringLiteral("unique_id"), kAgentId);
        args.insert(QStringLiteral("passcode"), passcode);
        return m_driver.result(QStringLiteral("driver.agentPasscodeMatches"), args).value(QStringLiteral("matches")).toBool();
    }

    // The driver's whole answer to a device request ({"code", "result"|"message"}).
    QJsonObject deviceRequest(const QString& userId, const QString& kind, const QString& path, int w = 0, int h = 0,
                              int answerWithinMs = 0)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        args.insert(QStringLiteral("kind"), kind);
        args.insert(QStringLiteral("parent_path"), path);
        args.insert(QStringLiteral("width"), w);
        args.insert(QStringLiteral("height"), h);
        // With 0 the key is left out, so the request carries no deadline of its own.
        if (answerWithinMs > 0)
            args.insert(QStringLiteral("answer_within_ms"), answerWithinMs);
        // Uses call(), not result(), so that the code of a refused request stays visible; tests
        // check for 400 and 404 here.
        return m_driver.call(QStringLiteral("driver.agentRequest"), args);
    }

    // Waits (serving the SDK's event loop too) until the request is answered.
    QJsonObject answerOf(const QString& requestId)
    {
        // Asks the driver repeatedly for the state of one request. The model lives in this same
        // thread, so its request callback, and with it the test's onRequest handler, runs during
        // this wait. If no answer comes within 15 seconds, the last report has no answer in it and
        // an empty object is returned.
        QJsonObject args;
        args.insert(QStringLiteral("request_id"), requestId);
        QJsonObject report;
        (void)QTest::qWaitFor([&] {
            report = m_driver.result(QStringLiteral("driver.agentAnswer"), args);
            return report.value(QStringLiteral("state")).toString() == QLatin1String("answered");
        },
                              15000);
        return report.value(QStringLiteral("answer")).toObject();
    }

    // The full round trip: send a device request, let the agent handle it, return the answer the
    // device would get. Handlers that capture a test's locals by reference depend on it returning
    // only after the wait has ended.
    QJsonObject ask(Client& c, const QString& kind, const QString& path, int w = 0, int h = 0, int answerWithinMs = 0)
    {
        const QJsonObject sent = deviceRequest(c.userId, kind, path, w, h, answerWithinMs);
        const QString id = sent.value(QStringLiteral("result")).toObject().value(QStringLiteral("request_id")).toString();
        // A refused request has no id to wait for. The empty object makes the caller's checks on
        // the answer fail at once instead of after the full wait.
        if (id.isEmpty())
            return {};
        return answerOf(id);
    }

private slots:
    void initTestCase()
    {
        // When a check in initTestCase() fails, Qt Test runs none of the test functions, so they
        // can take a working service for granted.
        QVERIFY(m_serviceData.isValid());
        QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));
    }

    void firstStartRegistersThenStarts()
    {
        auto c = signedInClient();
        QVERIFY(c);
        QVERIFY(!c->model->isRegistered());
        // The bracket covers just the call itself. The two reports must come later, from the event
        // loop, or insideCall would be set.
        c->agent.inCall = true;
        // Zero says only that the request was taken on. How registering and starting went is told
        // by the callbacks.
        QCOMPARE(c->model->startAgentWithUniqueId(kAgentId, QStringLiteral("Kim's computer"), 100, QStringLiteral("123456")), 0);
        c->agent.inCall = false;
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, (QStringList{"registerSuccess", "startSuccess"}), 10000);
        QVERIFY(!c->agent.insideCall);
        QVERIFY(c->model->isRegistered());
        QVERIFY(c->model->isOnline());

        // The model's flags passed above; from here the same facts are checked in the service's
        // record, including that a single agent was made.
        const QJsonArray agents = agentsOf(c->userId);
        QCOMPARE(agents.size(), 1);
        const QJsonObject agent = agents.first().toObject();
        QCOMPARE(agent.value(QStringLiteral("unique_id")).toString(), kAgentId);
        QCOMPARE(agent.value(QStringLiteral("name")).toString(), QStringLiteral("Kim's computer"));
        QCOMPARE(agent.value(QStringLiteral("os_type")).toInt(), 100);
        QVERIFY(agent.value(QStringLiteral("online")).toBool());
        QVERIFY(passcodeMatches(c->userId, QStringLiteral("123456")));
        QVERIFY(!passcodeMatches(c->userId, QStringLiteral("654321")));

        // A later run knows the agent: only the start is reported.
        c->model->cleanup();
        // A new model on the session that is still signed in. It has no state from the first one,
        // yet isRegistered() becomes true without a registerSuccess, because the account already
        // has this id.
        QoAgentServeModel again(&c->agent);
        c->agent.events.clear();
        again.startAgentWithUniqueId(kAgentId, QStringLiteral("Kim's computer"), 100, QString());
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, QStringList{"startSuccess"}, 10000);
        QVERIFY(again.isRegistered());
        // The first start set 123456. Starting again with an empty code removed it, so a start
        // sets the passcode each time and does not keep the old one.
        QVERIFY(!agentsOf(c->userId).first().toObject().value(QStringLiteral("has_passcode")).toBool());
        again.cleanup();
    }

    void refusedRegistrationReportsNoStart()
    {
        auto c = signedInClient();
        QVERIFY(c);
        armFault(QStringLiteral("agent.register"), 403);
        c->model->startAgentWithUniqueId(kAgentId, QStringLiteral("Kim's computer"), 100, QString());
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, QStringList{"registerFailed:403"}, 10000);
        // The comparison above passes as soon as the first entry is there. The extra wait gives a
        // wrongly following start report time to show up before the count is checked again.
        QTest::qWait(300);
        QCOMPARE(c->agent.events.size(), 1);
        QVERIFY(!c->model->isRegistered());
        QVERIFY(!c->model->isOnline());
        QVERIFY(agentsOf(c->userId).isEmpty());
    }

    void refusedStartKeepsTheAgentOffline()
    {
        auto c = signedInClient();
        QVERIFY(c);
        armFault(QStringLiteral("agent.start"), 500);
        c->model->startAgentWithUniqueId(kAgentId, QStringLiteral("Kim's computer"), 100, QString());
        // Registering and starting succeed or fail separately: the refused start does not undo the
        // registration, so the agent exists but is offline.
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, (QStringList{"registerSuccess", "startFailed:500"}), 10000);
        QVERIFY(c->model->isRegistered());
        QVERIFY(!c->model->isOnline());
        QVERIFY(!agentsOf(c->userId).first().toObject().value(QStringLiteral("online")).toBool());
        // For an offline agent the driver refuses the request itself with 404, so no request id is
        // made and there is nothing to wait for.
        QCOMPARE(deviceRequest(c->userId, QStringLiteral("list_folder"), QString()).value(QStringLiteral("code")).toInt(), 404);
    }

    void requestsBeforeAStartOrSignInAreRefusedLater()
    {
        auto c = signedInClient();
        QVERIFY(c);
        c->agent.inCall = true;
        // The agent has not been registered or started yet. Each call returns 400 and also reports
        // the same 400 later, in the order of the calls; a refused name change comes as
        // updateFailed.
        QCOMPARE(c->model->setAgentName(QStringLiteral("x")), 400);
        QCOMPARE(c->model->stopAgent(), 400);
        QCOMPARE(c->model->unregisterAgent(), 400);
        c->agent.inCall = false;
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, (QStringList{"updateFailed:400", "stopFailed:400", "unregisterFailed:400"}), 5000);
        QVERIFY(!c->agent.insideCall);

        QTemporaryDir data;
        SdkRecorder rec;
        // The signed-in session and what was built on it go away, users first, before the next
        // RiZevadoRED is made. That one gets an empty folder of its own and no sign-in.
        c->model.reset();
        c->login.reset();
        c->session.reset();
        RiZevadoRED signedOut(kApp, data.path(), &rec);
        AgentRecorder agent;
        QoAgentServeModel model(&agent);
        QCOMPARE(model.startAgentWithUniqueId(kAgentId, QStringLiteral("n"), 100, QString()), 400);
        // Straight after the call nothing has been reported yet, the same rule that inCall checks
        // above.
        QVERIFY(agent.events.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(agent.events, QStringList{"startFailed:400"}, 5000);
        model.cleanup();
        // After cleanup() the return value is still 400 but the callback no longer comes: the list
        // keeps the one entry from before through the 200 ms wait.
        QCOMPARE(model.startAgentWithUniqueId(kAgentId, QStringLiteral("n"), 100, QString()), 400);
        QTest::qWait(200);
        QCOMPARE(agent.events.size(), 1);
    }

    // Both rows run the same body. In the refused one a fault is armed first, and the expectations
    // turn round to the old state.
    void updatesChangeNameAndCode_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void updatesChangeNameAndCode()
    {
        QFETCH(bool, fail);
        auto c = onlineClient(QStringLiteral("111111"));
        QVERIFY(c);
        if (fail)
            armFault(QStringLiteral("agent.update"), 409);
        c->model->setAgentName(QStringLiteral("Studio"));
        const QString outcome = fail ? QStringLiteral("updateFailed:409") : QStringLiteral("updateSuccess");
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, QStringList{outcome}, 10000);
        // A refused update must leave the service's record as it was, so the name from the start
        // is expected there.
        QCOMPARE(agentsOf(c->userId).first().toObject().value(QStringLiteral("name")).toString(),
                 fail ? QStringLiteral("Kim's computer") : QStringLiteral("Studio"));

        // Armed again because the name change has had its refusal and the passcode change needs
        // one too.
        if (fail)
            armFault(QStringLiteral("agent.update"), 409);
        // Passcode changes report through the same callbacks as name changes, so the second
        // outcome equals the first.
        c->model->setPasscode(QStringLiteral("222222"));
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, (QStringList{outcome, outcome}), 10000);
        // Exactly one of the two codes may match. Accepted: 222222 does and 111111 does not;
        // refused: the other way round.
        QCOMPARE(passcodeMatches(c->userId, QStringLiteral("222222")), !fail);
        QCOMPARE(passcodeMatches(c->userId, QStringLiteral("111111")), fail);

        if (!fail) {
            // An empty text removes the code.
            c->model->setPasscode(QString());
            // The third report follows those for the name and the first code. Waiting for it
            // ensures that the service has handled the removal before has_passcode is read.
            QTRY_COMPARE_WITH_TIMEOUT(c->agent.events.size(), 3, 10000);
            QVERIFY(!agentsOf(c->userId).first().toObject().value(QStringLiteral("has_passcode")).toBool());
        }
    }

    void stopTakesTheAgentOffline_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void stopTakesTheAgentOffline()
    {
        QFETCH(bool, fail);
        auto c = onlineClient();
        QVERIFY(c);
        if (fail)
            armFault(QStringLiteral("agent.stop"), 500);
        c->model->stopAgent();
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, QStringList{fail ? QStringLiteral("stopFailed:500") : QStringLiteral("stopSuccess")}, 10000);
        // Here fail doubles as the expected state: after a refused stop the agent is still online,
        // in the model and in the service. It stays registered in both rows.
        QCOMPARE(c->model->isOnline(), fail);
        QVERIFY(c->model->isRegistered());
        QCOMPARE(agentsOf(c->userId).first().toObject().value(QStringLiteral("online")).toBool(), fail);
        // Code 0 means the request was accepted for an agent still online. No handler is set and
        // the answer is not waited for, as only being reachable matters here.
        QCOMPARE(deviceRequest(c->userId, QStringLiteral("list_folder"), QString()).value(QStringLiteral("code")).toInt(), fail ? 0 : 404);
    }

    void unregisterForgetsTheAgent_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void unregisterForgetsTheAgent()
    {
        QFETCH(bool, fail);
        auto c = onlineClient();
        QVERIFY(c);
        if (fail)
            armFault(QStringLiteral("agent.unregister"), 403);
        c->model->unregisterAgent();
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events,
                                  QStringList{fail ? QStringLiteral("unregisterFailed:403") : QStringLiteral("unregisterSuccess")}, 10000);
        // Unlike stopping, an accepted unregister also clears the registration, and the service's
        // list becomes empty. A refused one leaves the agent registered and online.
        QCOMPARE(c->model->isRegistered(), fail);
        QCOMPARE(c->model->isOnline(), fail);
        QCOMPARE(agentsOf(c->userId).size(), fail ? 1 : 0);
    }

    void listingReachesTheDeviceInOrder()
    {
        auto c = onlineClient();
        QVERIFY(c);
        // The files are added as b.pdf, then a.txt, so a step that sorted the entries by name
        // would break the checks on positions 2 and 3.
        c->agent.onRequest = [&](const QoAgentRequestPtr& r) {
            r->addDrive(QStringLiteral("Disk:/"));
            r->addFolder(QStringLiteral("Docs"), 3, 1700000000);
            r->addFile(QStringLiteral("b.pdf"), 1234, 1700000001, true);
            r->addFile(QStringLiteral("a.txt"), 5, 1700000002, false);
            c->model->sendResponse(r);
        };
        const QJsonObject answer = ask(*c, QStringLiteral("list_folder"), QStringLiteral("Docs\\sub"));
        // The backslash must reach the delegate unchanged; a step that turned it into a forward
        // slash would fail here.
        QCOMPARE(c->agent.events, QStringList{"list:Docs\\sub"});
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("listing"));
        const QJsonArray entries = answer.value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("drive"));
        QCOMPARE(entries.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Disk:/"));
        QCOMPARE(entries.at(1).toObject().value(QStringLiteral("count")).toInt(), 3);
        QCOMPARE(entries.at(2).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("b.pdf"));
        QVERIFY(entries.at(2).toObject().value(QStringLiteral("previewable")).toBool());
        QCOMPARE(entries.at(3).toObject().value(QStringLiteral("length")).toInt(), 5);
        QCOMPARE(entries.at(3).toObject().value(QStringLiteral("modified")).toInteger(), 1700000002);
    }

    void previewSizeAndErrorCodeTravel_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("400") << 400;
        QTest::newRow("403") << 403;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void previewSizeAndErrorCodeTravel()
    {
        QFETCH(int, code);
        auto c = onlineClient();
        QVERIFY(c);
        // Start at zero so that the checks fail if the handler did not run or the sizes were lost
        // on the way. The handler fills them in while ask() waits.
        quint64 w = 0;
        quint64 h = 0;
        c->agent.onRequest = [&](const QoAgentRequestPtr& r) {
            w = r->getWidth();
            h = r->getHeight();
            c->model->sendErrorResponse(r, code, QString());
            // A second answer to the same request goes nowhere.
            c->model->sendErrorResponse(r, 200, QString());
        };
        const QJsonObject answer = ask(*c, QStringLiteral("preview_file"), QStringLiteral("Docs/p.jpg"), 640, 480);
        QCOMPARE(w, quint64(640));
        QCOMPARE(h, quint64(480));
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("error"));
        // This also shows that the first answer won: had the second one replaced it, the code
        // would be 200.
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(), code);
        QCOMPARE(answer.value(QStringLiteral("message")).toString(), QString());
    }

    void fetchedFileArrivesWholeAndProgressIsKnown()
    {
        auto c = onlineClient();
        QVERIFY(c);
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("report.bin"));
        // 3 * 1024 * 1024 + 17 is 3145745 bytes, an odd number, so splitting the file into blocks
        // of an even size leaves a shorter last one.
        QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // The values run 0, 131, 11 (262 - 251) and repeat after 251 bytes. That does not line up
        // with power-of-two blocks, so swapped or repeated blocks would change the md5.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) % 251);
        {
            // The inner scope closes the file, so all bytes are written out before the SDK is
            // given the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        c->agent.onRequest = [&](const QoAgentRequestPtr& r) {
            // The one handler serves both kinds of request in this test. A progress query is
            // answered by the model from what it knows, without touching the file.
            if (r->requestKind() == QoAgentRequest::RequestKind::QueryUploadProgress) {
                c->model->queryFileUploadProgress(r);
                return;
            }
            c->model->sendFileResponse(r, path, QStringLiteral("application/x-test-bytes"));
            // The app removes its file at once and may write another under the
            // same name; the SDK sends what it was given.
            QVERIFY(QFile::remove(path));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("replaced");
        };
        const QJsonObject answer = ask(*c, QStringLiteral("upload_resource"), QStringLiteral("Docs/report.bin"));
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
        QCOMPARE(answer.value(QStringLiteral("size")).toInteger(), bytes.size());
        // Compared with the bytes in memory, since by now the file on disk holds only "replaced".
        QCOMPARE(answer.value(QStringLiteral("md5")).toString(), md5Of(bytes));
        QCOMPARE(answer.value(QStringLiteral("mime")).toString(), QStringLiteral("application/x-test-bytes"));
        // Waits because the answer seen by the driver and the delegate's fileCompleted arrive
        // separately, so the second may still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, (QStringList{"fetch:Docs/report.bin", "fileCompleted"}), 10000);

        const QJsonObject progress = ask(*c, QStringLiteral("query_upload_progress"), QStringLiteral("Docs/report.bin"));
        QCOMPARE(progress.value(QStringLiteral("type")).toString(), QStringLiteral("progress"));
        QCOMPARE(progress.value(QStringLiteral("state")).toString(), QStringLiteral("completed"));
        QCOMPARE(progress.value(QStringLiteral("sent")).toInteger(), bytes.size());
        QCOMPARE(progress.value(QStringLiteral("total")).toInteger(), bytes.size());
        // Progress is looked up by path: the finished file is still known, while a path that was
        // not sent gives "none" instead of an error.
        const QJsonObject unknown = ask(*c, QStringLiteral("query_upload_progress"), QStringLiteral("Docs/other.bin"));
        QCOMPARE(unknown.value(QStringLiteral("state")).toString(), QStringLiteral("none"));

        // The SDK keeps no copy of its own.
        QVERIFY(QDir(c->session->getResourceTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void unreadableFileFailsBothSides()
    {
        auto c = onlineClient();
        QVERIFY(c);
        // One failure has two receivers: the device gets an error answer with 500, and the
        // delegate gets fileFailed with the same code. Without the first, the device would be left
        // waiting.
        c->agent.onRequest = [&](const QoAgentRequestPtr& r) { c->model->sendFileResponse(r, QStringLiteral("/nonexistent/x.bin")); };
        const QJsonObject answer = ask(*c, QStringLiteral("upload_resource"), QStringLiteral("x.bin"));
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("error"));
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(), 500);
        QTRY_COMPARE_WITH_TIMEOUT(c->agent.events, (QStringList{"fetch:x.bin", "fileFailed:500"}), 5000);
    }

    void offeredFileUnansweredTimesOut()
    {
        auto c = onlineClient();
        QVERIFY(c);
        // No handler is set, so the agent stays silent and the 300 ms deadline runs out. The 408
        // comes as an ordinary answer, so ask() returns long before its own 15 seconds are over.
        const QJsonObject answer = ask(*c, QStringLiteral("download_file"), QStringLiteral("Inbox/photo.jpg"), 0, 0, 300);
        QCOMPARE(c->agent.events, QStringList{"offer:Inbox/photo.jpg"});
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("error"));
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(), 408);
    }

    void cleanedUpModelGetsNoRequests()
    {
        auto c = onlineClient();
        QVERIFY(c);
        c->model->cleanup();
        // The session is still connected and the request is accepted. If it were refused, ask()
        // would give an empty object and the code would read 0, not 500.
        const QJsonObject answer = ask(*c, QStringLiteral("list_folder"), QString());
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(), 500);
        QVERIFY(c->agent.events.isEmpty());
    }

    void agentComesBackOnlineAfterAReconnect()
    {
        auto c = onlineClient();
        QVERIFY(c);
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), c->userId);
        // The count of 1 confirms that this user had one connection and that it was really cut,
        // without which the rest would prove nothing.
        QCOMPARE(m_driver.result(QStringLiteral("driver.dropConnections"), args).value(QStringLiteral("dropped")).toInt(), 1);
        // Both conditions are needed: a "connected" left from before the drop must not pass as the
        // reconnect.
        QTRY_VERIFY_WITH_TIMEOUT(c->rec.events.endsWith(QStringLiteral("connected")) && c->rec.events.contains(QStringLiteral("disconnected")), 10000);
        // The test does not start the agent again. It comes back with the connection, and the
        // empty event list below shows that this happens without a second startSuccess.
        QTRY_VERIFY_WITH_TIMEOUT(agentsOf(c->userId).first().toObject().value(QStringLiteral("online")).toBool(), 10000);
        QVERIFY(c->agent.events.isEmpty());
        c->agent.onRequest = [&](const QoAgentRequestPtr& r) { c->model->sendResponse(r); };
        // An answer with no entries added is still a listing. It proves that requests reach the
        // model over the new connection, beyond the online flag.
        QCOMPARE(ask(*c, QStringLiteral("list_folder"), QString()).value(QStringLiteral("type")).toString(), QStringLiteral("listing"));
    }

    void onlyTheRequestsOwnUserAnswersIt()
    {
        auto c = onlineClient();
        QVERIFY(c);
        // A second member on a plain channel of its own.
        const QString email = QStringLiteral("intruder%1@example.test").arg(++m_accounts);
        QJsonObject account;
        account.insert(QStringLiteral("email"), email);
        account.insert(QStringLiteral("password"), kPassword);
        QVERIFY(!m_driver.result(QStringLiteral("driver.createAccount"), account).isEmpty());
        QWebSocket socket;
        // Answers by request id, taken from "re". Messages without that key answer nothing that
        // was sent here and are left out.
        QHash<qint64, QJsonObject> answers;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QStringLiteral("re")))
                answers.insert(qint64(o.value(QStringLiteral("re")).toDouble()), o);
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_service->port())));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::ConnectedState, 5000);
        // JSON numbers are doubles, so the id is sent as one and turned back into an integer when
        // the answer is stored.
        auto send = [&](qint64 id, const QString& op, const QJsonObject& args) {
            QJsonObject req{{QStringLiteral("id"), double(id)}, {QStringLiteral("op"), op}, {QStringLiteral("args"), args}};
            socket.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        };
        send(1, QStringLiteral("session.login"), {{QStringLiteral("email"), email}, {QStringLiteral("password"), kPassword}});
        QTRY_VERIFY_WITH_TIMEOUT(answers.contains(1), 5000);
        // The sign-in must have worked, or the later refusal could be due to a channel without a
        // user and not to the wrong user.
        QCOMPARE(answers.value(1).value(QStringLiteral("code")).toInt(), 0);

        // Runs inside the wait of ask() and holds the agent's answer back until the other member's
        // try has been answered. The request is therefore still open and its id is right; only the
        // user differs.
        c->agent.onRequest = [&](const QoAgentRequestPtr& r) {
            // Before the agent answers, the other member tries to.
            QJsonObject forged{{QStringLiteral("type"), QStringLiteral("listing")}, {QStringLiteral("entries"), QJsonArray{}}};
            send(2, QStringLiteral("agent.answer"), {{QStringLiteral("request_id"), r->requestId()}, {QStringLiteral("answer"), forged}});
            QVERIFY(QTest::qWaitFor([&] { return answers.contains(2); }, 5000));
            r->addFile(QStringLiteral("real.txt"), 1, 1, false);
            c->model->sendResponse(r);
        };
        const QJsonObject answer = ask(*c, QStringLiteral("list_folder"), QString());
        // The same 404 that an unknown request id gets, so the reply does not tell the other
        // member that the request exists.
        QCOMPARE(answers.value(2).value(QStringLiteral("code")).toInt(), 404);
        // The other member's listing had no entries and the agent's has one, so the size tells
        // whose answer arrived.
        QCOMPARE(answer.value(QStringLiteral("entries")).toArray().size(), 1);
    }

    void badDriverRequestsAreRefused()
    {
        auto c = onlineClient();
        QVERIFY(c);
        // The agent is online, so the 400 is about the unknown kind; an offline agent would give
        // 404. The unknown user and the unknown request id below both give 404.
        QCOMPARE(deviceRequest(c->userId, QStringLiteral("format_disk"), QString()).value(QStringLiteral("code")).toInt(), 400);
        QCOMPARE(deviceRequest(QStringLiteral("Unobody"), QStringLiteral("list_folder"), QString()).value(QStringLiteral("code")).toInt(), 404);
        QJsonObject args;
        args.insert(QStringLiteral("request_id"), QStringLiteral("Rnope"));
        QCOMPARE(m_driver.call(QStringLiteral("driver.agentAnswer"), args).value(QStringLiteral("code")).toInt(), 404);
    }
};

QTEST_MAIN(tst_AgentService)
#include "tst_AgentService.moc"
