// The SDK session against ravelo-service running as a process.
#include "SDK/CachedSession.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkConversationStore.h"
#include "SDK/SdkError.h"
#include "SDK/SdkLog.h"
#include "SDK/UserProfileModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/SignedInFixture.h"
#include "Support/WireClient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("correct horse 7");

// Between the SDK and the service, byte for byte, until the test makes it
// lose what the service sends, cut every connection, or refuse new ones.
class CuttingProxy : public QObject {
public:
    QTcpServer server;
    bool swallowDown = false;
    bool refuse = false;
    qint64 swallowed = 0;

    explicit CuttingProxy(quint16 upstream)
    {
        connect(&server, &QTcpServer::newConnection, this, [this, upstream] {
            while (QTcpSocket* client = server.nextPendingConnection()) {
                client->setParent(this);
                if (refuse) {
                    client->abort();
                    client->deleteLater();
                    continue;
                }
                auto* service = new QTcpSocket(this);
                m_pairs.append(std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>(client, service));
                connect(client, &QTcpSocket::readyRead, service, [client, service] { service->write(client->readAll()); });
                connect(service, &QTcpSocket::readyRead, client, [this, client, service] {
                    const QByteArray bytes = service->readAll();
                    if (swallowDown)
                        swallowed += bytes.size();
                    else
                        client->write(bytes);
                });
                connect(service, &QTcpSocket::connected, client, [client, service] { service->write(client->readAll()); });
                connect(client, &QTcpSocket::disconnected, service, &QTcpSocket::disconnectFromHost);
                connect(service, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                service->connectToHost(QHostAddress::LocalHost, upstream);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    // Both ends of every connection go at once.
    void cut()
    {
        for (const auto& [client, service] : std::exchange(m_pairs, {})) {
            if (client)
                client->abort();
            if (service)
                service->abort();
        }
    }

private:
    QList<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> m_pairs;
};
}

class tst_SessionService : public QObject, protected SignedInFixture {
    Q_OBJECT

private:
    int m_accounts = 0;

    QString newAccount(QString* email = nullptr)
    {
        const QString address = QStringLiteral("member%1@example.test").arg(++m_accounts);
        const QString id = createAccount(address, kPassword, QStringLiteral("Ann"), QStringLiteral("Lee %1").arg(m_accounts));
        if (email)
            *email = address;
        return id;
    }

    // Signs in on a fresh data folder and waits for state 2.
    bool signIn(RiZevadoRED& session, SdkRecorder& rec, UserRegisterLoginModel& login, const QString& email)
    {
        login.loginUserWithEmail(email, kPassword);
        return QTest::qWaitFor([&] { return session.userState() == 2; }, 10000) && rec.events.endsWith(QStringLiteral("state:2"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startService());
    }

    // Others send the account a hundred wrong passwords at once: this device,
    // which signed in to it before, gets in as usual; a device without its
    // proof is told at once that sign-ins are slowed, not that the network is gone.
    void signInFromAKnownDeviceIsNotHeldBackByGuesses()
    {
        QString email;
        QVERIFY(!newAccount(&email).isEmpty());
        QString proof;
        {
            QTemporaryDir data;
            SdkRecorder rec;
            RiZevadoRED session(kApp, data.path(), &rec);
            UserRegisterLoginModel login(&rec);
            QVERIFY(signIn(session, rec, login, email));
            proof = login.deviceProof();
            QVERIFY(!proof.isEmpty());
            // A secret for the keychain, never the data folder.
            QFile kept(CachedSession::filePath(data.path()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY(!kept.readAll().contains(proof.toLatin1()));
        }
        constexpr int kGuesses = 100;
        std::vector<std::unique_ptr<WireClient>> guessers;
        for (int i = 0; i < kGuesses; ++i) {
            guessers.push_back(std::make_unique<WireClient>());
            QVERIFY(guessers.back()->connectTo(m_service->port()));
        }
        for (auto& g : guessers)
            g->send(QStringLiteral("session.login"), {{"email", email}, {"password", "guess"}});
        QVERIFY(QTest::qWaitFor([&] {
            return std::count_if(guessers.begin(), guessers.end(), [](const auto& g) { return !g->named("session.slowed").isEmpty(); }) >= kGuesses - 3;
        },
                                30000));
        QElapsedTimer clock;
        {
            QTemporaryDir data;
            SdkRecorder rec;
            RiZevadoRED session(kApp, data.path(), &rec);
            UserRegisterLoginModel login(&rec);
            clock.start();
            QCOMPARE(login.loginUserWithEmail(email, kPassword), 0);
            QVERIFY(QTest::qWaitFor([&] { return !rec.events.isEmpty(); }, 40000));
            qInfo("without the proof: told after %lld ms", clock.elapsed());
            QCOMPARE(rec.events, QStringList{QStringLiteral("loginFailed:429:") + SdkError::slowedSignInMessage()});
            QCOMPARE(session.userState(), 0);
        }
        {
            QTemporaryDir data;
            SdkRecorder rec;
            RiZevadoRED session(kApp, data.path(), &rec);
            UserRegisterLoginModel login(&rec);
            login.setDeviceProof(proof);
            clock.restart();
            QVERIFY(signIn(session, rec, login, email));
            qInfo("from the known device: signed in after %lld ms", clock.elapsed());
            QCOMPARE(login.deviceProof(), proof);
        }
    }

    void signInReportsInOrderAfterTheCall()
    {
        QString email;
        const QString userId = newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        QCOMPARE(session.userState(), 0);
        UserRegisterLoginModel login(&rec);
        rec.inCall = true;
        QCOMPARE(login.loginUserWithEmail(email, kPassword), 0);
        rec.inCall = false;
        QVERIFY(rec.events.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rec.events.size(), 3, 10000);
        QCOMPARE(rec.events, (QStringList{"loginSuccess", "connected", "state:2"}));
        QVERIFY(!rec.wrongThreadOrInsideCall);
        QCOMPARE(session.userState(), 2);
        QCOMPARE(session.currentUserID(), userId);
        QCOMPARE(UserProfileModel::getCurrentUserId(), userId);

        UserProfileModel profile(&rec);
        QCOMPARE(profile.getEmail(), email);
        QVERIFY(profile.getName().startsWith(QStringLiteral("Ann Lee")));

        // The kept session: owner-only, and never the password.
        QFile kept(CachedSession::filePath(data.path()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(!kept.readAll().contains(kPassword.toUtf8()));
        QTest::qWait(200);
        QCOMPARE(rec.events.size(), 3);
    }

    void restoredSessionStartsSigningInAndReachesSignedIn()
    {
        QString email;
        newAccount(&email);
        QTemporaryDir data;
        {
            SdkRecorder rec;
            RiZevadoRED session(kApp, data.path(), &rec);
            UserRegisterLoginModel login(&rec);
            QVERIFY(signIn(session, rec, login, email));
            session.cleanup();
        }
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        QCOMPARE(session.userState(), 1);
        QVERIFY(rec.events.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"connected", "state:2"}), 10000);
        QVERIFY(!rec.wrongThreadOrInsideCall);
        UserProfileModel profile(&rec);
        QCOMPARE(profile.getEmail(), email);
    }

    void badCredentialsFail_data()
    {
        QTest::addColumn<bool>("knownAccount");
        QTest::newRow("wrong password") << true;
        QTest::newRow("unknown account") << false;
    }
    void badCredentialsFail()
    {
        QFETCH(bool, knownAccount);
        QString email = QStringLiteral("nobody@example.test");
        if (knownAccount)
            newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        login.loginUserWithEmail(email, QStringLiteral("not the password"));
        QTRY_COMPARE_WITH_TIMEOUT(rec.events.size(), 1, 10000);
        QCOMPARE(rec.events.first(), QStringLiteral("loginFailed:401:Incorrect email or password."));
        QTest::qWait(200);
        QCOMPARE(rec.events.size(), 1);
        QCOMPARE(session.userState(), 0);
        QVERIFY(!QFile::exists(CachedSession::filePath(data.path())));
    }

    void refusedSignInCarriesTheChosenCode()
    {
        QString email;
        newAccount(&email);
        QJsonObject fault;
        fault.insert(QStringLiteral("op"), QStringLiteral("session.login"));
        fault.insert(QStringLiteral("code"), 403);
        fault.insert(QStringLiteral("message"), QStringLiteral("This account is disabled."));
        QCOMPARE(m_driver.call(QStringLiteral("driver.armFault"), fault).value(QStringLiteral("code")).toInt(), 0);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        login.loginUserWithEmail(email, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"loginFailed:403:This account is disabled."}), 10000);
        // Only the next one was refused.
        QVERIFY(signIn(session, rec, login, email));
    }

    void singleSignOnTokenSignsInOnce()
    {
        const QString userId = newAccount();
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        const QString token = m_driver.result(QStringLiteral("driver.issueSsoToken"), args).value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTemporaryDir data;
            SdkRecorder rec;
            RiZevadoRED session(kApp, data.path(), &rec);
            UserRegisterLoginModel login(&rec);
            login.loginUserWithUID(userId, token);
            if (attempt == 0) {
                QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"loginSuccess", "connected", "state:2"}), 10000);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"loginFailed:401:Incorrect email or password."}), 10000);
            }
        }
    }

    void logoutEndsInSignedOutWithoutDisconnect()
    {
        QString email;
        newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        rec.events.clear();
        UserProfileModel profile(&rec);
        QCOMPARE(profile.logout(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"logoutSuccess", "state:0"}), 10000);
        QTest::qWait(300);
        QCOMPARE(rec.events.size(), 2);
        QCOMPARE(session.userState(), 0);
        QVERIFY(session.currentUserID().isEmpty());
        QVERIFY(!QFile::exists(CachedSession::filePath(data.path())));
    }

    // What the web windows are handed: a token for the service's own pages,
    // not the session itself, that ends with the session.
    void webSessionCookieIsForThePagesWhileSignedIn()
    {
        QString email;
        newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        QVERIFY(session.webSessionCookie().name().isEmpty());
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        QTRY_VERIFY_WITH_TIMEOUT(!session.webSessionCookie().value().isEmpty(), 10000);
        const QNetworkCookie cookie = session.webSessionCookie();
        const std::optional<CachedSession> kept = CachedSession::read(data.path());
        QVERIFY(kept);
        QVERIFY(cookie.value() != kept->token.toLatin1());
        QVERIFY(cookie.isHttpOnly());
        QVERIFY(cookie.isSessionCookie());
        QVERIFY(cookie.domain().isEmpty());
        QCOMPARE(cookie.path(), QStringLiteral("/service"));
        QCOMPARE(cookie.sameSitePolicy(), QNetworkCookie::SameSite::Strict);
        // A page that presents it is let into the session.
        auto ticketStatus = [&] {
            QNetworkAccessManager network;
            QNetworkRequest request(QUrl(session.serviceBaseURL() + QStringLiteral("/service/session")));
            request.setRawHeader("Cookie", cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
            std::unique_ptr<QNetworkReply> reply(network.get(request));
            [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000); }();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(ticketStatus(), 200);
        UserProfileModel profile(&rec);
        QCOMPARE(profile.logout(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(session.userState(), 0, 10000);
        QVERIFY(session.webSessionCookie().name().isEmpty());
        // Signed out: what the windows held lets nobody in.
        QCOMPARE(ticketStatus(), 401);
    }

    // A web window sent to another port of this computer under /service hands
    // that port the profile's cookie (a cookie knows no port): replayed, what
    // it got signs nobody in as the user.
    void cookieTakenOnAnotherLocalPortResumesNoSession()
    {
        QString email;
        const QString userId = newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        QTRY_VERIFY_WITH_TIMEOUT(!session.webSessionCookie().value().isEmpty(), 10000);
        // The web profile's jar, holding the cookie for the service's address.
        auto* jar = new QNetworkCookieJar;
        QVERIFY(jar->setCookiesFromUrl({session.webSessionCookie()}, QUrl(session.serviceBaseURL())));
        QNetworkAccessManager network;
        network.setCookieJar(jar);
        // Another program on this computer, on a port of its own, keeps what comes.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost));
        QByteArray head;
        connect(&other, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = other.nextPendingConnection();
            s->setParent(&other);
            connect(s, &QTcpSocket::readyRead, s, [&, s] {
                head += s->readAll();
                if (head.contains("\r\n\r\n"))
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            });
        });
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/service/notes").arg(other.serverPort())))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QByteArray stolen;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("cookie:"))
                for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line.mid(7).trimmed().replace("; ", "\n")))
                    if (c.name() == "ravelo_session")
                        stolen = c.value();
        QVERIFY2(!stolen.isEmpty(), head.constData());
        // Replayed as the session's token: refused.
        WireClient thief;
        QVERIFY(thief.connectTo(m_service->port()));
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        args.insert(QStringLiteral("token"), QString::fromLatin1(stolen));
        args.insert(QStringLiteral("app"), kApp);
        QCOMPARE(thief.call(QStringLiteral("session.resume"), args).value(QStringLiteral("code")).toInt(), 401);
        QCOMPARE(thief.call(QStringLiteral("board.snapshot"), {}).value(QStringLiteral("code")).toInt(), 401);
        session.cleanup();
    }

    // What the service does to a signed-in session, and what the session reports.
    void serviceActsOnTheSession_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::newRow("revoked: signed out without a disconnect") << QStringLiteral("driver.revokeSessions") << QStringList{"state:0"} << 0;
        QTest::newRow("dropped: comes back") << QStringLiteral("driver.dropConnections") << QStringList{"disconnected", "connected"} << 2;
    }
    void serviceActsOnTheSession()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QString email;
        const QString userId = newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        rec.events.clear();
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        const QJsonObject answer = m_driver.call(op, args);
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(-1), 0);
        if (op == QLatin1String("driver.dropConnections"))
            QCOMPARE(answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("dropped")).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, events, 10000);
        QCOMPARE(session.userState(), state);
        // Only a signed-out session forgets its token.
        QCOMPARE(QFile::exists(CachedSession::filePath(data.path())), state == 2);
    }

    void badMessagesFromTheServiceAreDropped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pad");
        QTest::newRow("not json") << QStringLiteral("{\"event\":\"push\",") << 0;
        QTest::newRow("not an object") << QStringLiteral("[1,2,3]") << 0;
        QTest::newRow("answer to nothing") << QStringLiteral("{\"re\":999999,\"code\":0}") << 0;
        QTest::newRow("push without payload") << QStringLiteral("{\"event\":\"push\",\"payload\":7}") << 0;
        QTest::newRow("oversized push") << QStringLiteral("{\"event\":\"push\",\"payload\":{\"id\":\"big\"}}") << 5 * 1024 * 1024;
    }
    void badMessagesFromTheServiceAreDropped()
    {
        QFETCH(QString, text);
        QFETCH(int, pad);
        QString email;
        const QString userId = newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        rec.events.clear();

        QJsonObject bad;
        bad.insert(QStringLiteral("user_id"), userId);
        bad.insert(QStringLiteral("text"), text);
        bad.insert(QStringLiteral("pad"), pad);
        QStringList logged;
        SdkLog::setHandler([&logged](const QString& line) { logged.append(line); });
        QCOMPARE(m_driver.result(QStringLiteral("driver.sendRaw"), bad).value(QStringLiteral("sent")).toInt(), 1);
        QJsonObject good = bad;
        good.insert(QStringLiteral("text"), QStringLiteral("{\"event\":\"push\",\"payload\":{\"id\":\"17_3\"}}"));
        good.insert(QStringLiteral("pad"), 0);
        m_driver.call(QStringLiteral("driver.sendRaw"), good);

        // Only the good push arrives, and the channel still answers requests.
        QTRY_COMPARE_WITH_TIMEOUT(rec.notifications, (QStringList{"{\"id\":\"17_3\"}"}), 10000);
        UserProfileModel profile(&rec);
        profile.getUserCap();
        QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains(QStringLiteral("capSuccess")), 10000);
        QVERIFY(!rec.events.contains(QStringLiteral("disconnected")));
        SdkLog::setHandler({});
        QCOMPARE(logged.filter(QStringLiteral("dropped a message")).size(), 1);
    }

    void userCapCarriesTheLimitAsAnInteger()
    {
        QString email;
        const QString userId = newAccount(&email);
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        args.insert(QStringLiteral("client_max_body_size"), 5000000000.0);
        m_driver.call(QStringLiteral("driver.setCap"), args);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        UserProfileModel profile(&rec);
        QCOMPARE(profile.getUserCap(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains(QStringLiteral("capSuccess")), 10000);
        const QVariant limit = rec.cap.value(QStringLiteral("client_max_body_size"));
        QCOMPARE(limit.typeId(), QMetaType::LongLong);
        QCOMPARE(limit.toLongLong(), Q_INT64_C(5000000000));
    }

    // Past its hourly budget for one application the service refuses reports
    // (429): the caller hears which were taken, so the others can wait for a later try.
    void crashReportNotTakenIsToldSo()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(QStringLiteral("Ravelo Mac/2.1/budget"), data.path(), &rec);
        const QString path = data.filePath(QStringLiteral("ravelo_2024-01-02.crash"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("frame 0\n");
        f.close();
        constexpr int kSent = 11;
        QList<bool> told;
        for (int i = 0; i < kSent; ++i)
            QCOMPARE(session.uploadCrashReportWithPath(path, [&told](bool taken) { told << taken; }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), kSent, 20000);
        QCOMPARE(told.count(true), kSent - 1);
        QCOMPARE(told.count(false), 1);
    }

    void crashReportReachesTheService()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        const QString path = data.filePath(QStringLiteral("ravelo_2024-01-01.crash"));
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += "frame " + QByteArray::number(i) + "\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(session.uploadCrashReportWithPath(path), 0);
        QVERIFY(QFile::exists(path));
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QJsonValue v : m_driver.result(QStringLiteral("driver.crashReports")).value(QStringLiteral("reports")).toArray())
                    if (v.toObject().value(QStringLiteral("md5")).toString() == md5)
                        return v.toObject().value(QStringLiteral("file_name")).toString() == QStringLiteral("ravelo_2024-01-01.crash")
                            && v.toObject().value(QStringLiteral("app")).toString() == kApp;
                return false;
            }(),
            10000);
        QVERIFY(QFile::exists(path));
    }

    // A reload after a reconnect that fails leaves the session disconnected and
    // tries again; "connected" comes only with the list as the service has it.
    void failedReloadAfterReconnectIsRetriedBeforeConnected()
    {
        QString email;
        const QString userId = newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        rec.events.clear();
        QStringList logged;
        SdkLog::setHandler([&logged](const QString& line) { logged.append(line); });
        auto arm = [this](const char* op, const char* kind) {
            QJsonObject fault;
            fault.insert(QStringLiteral("op"), QLatin1String(op));
            fault.insert(QStringLiteral("kind"), QLatin1String(kind));
            return m_driver.call(QStringLiteral("driver.armFault"), fault).value(QStringLiteral("code")).toInt();
        };

        // The way back is held at the resume, so a binder made meanwhile
        // reaches the session only through the reload.
        QCOMPARE(arm("session.resume", "hold"), 0);
        QSignalSpy up(session.connection(), &SdkConnection::connected);
        QJsonObject mine;
        mine.insert(QStringLiteral("user_id"), userId);
        QCOMPARE(m_driver.result(QStringLiteral("driver.dropConnections"), mine).value(QStringLiteral("dropped")).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(up.count(), 1, 10000);
        QJsonObject board;
        board.insert(QStringLiteral("user_id"), userId);
        board.insert(QStringLiteral("name"), QStringLiteral("Made while away"));
        const QString boardId = m_driver.result(QStringLiteral("driver.createBoard"), board).value(QStringLiteral("board_id")).toString();
        QVERIFY(!boardId.isEmpty());
        QCOMPARE(arm("board.snapshot", "fail"), 0);
        // Hangs up on the held channel: the next resume passes, its reload fails.
        QVERIFY(m_driver.result(QStringLiteral("driver.dropConnections"), {}).value(QStringLiteral("dropped")).toInt() >= 1);

        QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains(QStringLiteral("connected")), 20000);
        SdkLog::setHandler({});
        QCOMPARE(logged.filter(QStringLiteral("could not load the conversations")).size(), 1);
        QVERIFY(session.conversations()->registry().board(boardId));
        QVERIFY(!rec.events.contains(QStringLiteral("state:0")));
        QCOMPARE(session.userState(), 2);
    }

    // A push the service sends as the connection breaks, or while the session
    // is away, reaches the application once the session is back, once and in
    // order with what follows.
    void pushSentAsTheConnectionIsCutArrivesAfterTheReconnect_data()
    {
        QTest::addColumn<bool>("intoTheDyingConnection");
        QTest::newRow("into the connection as it breaks") << true;
        QTest::newRow("while the session is away") << false;
    }
    void pushSentAsTheConnectionIsCutArrivesAfterTheReconnect()
    {
        QFETCH(bool, intoTheDyingConnection);
        QString email;
        const QString userId = newAccount(&email);
        CuttingProxy proxy(m_service->port());
        QVERIFY(proxy.server.listen(QHostAddress::LocalHost));
        qputenv("RAVELO_SERVICE_URL", proxy.url().toUtf8());
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        qputenv("RAVELO_SERVICE_URL", m_service->baseURL().toUtf8());
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        rec.events.clear();
        auto push = [&](const QString& id) {
            QJsonObject payload;
            payload.insert(QStringLiteral("id"), id);
            QJsonObject args;
            args.insert(QStringLiteral("user_id"), userId);
            args.insert(QStringLiteral("payload"), payload);
            return m_driver.result(QStringLiteral("driver.sendPush"), args).value(QStringLiteral("sent")).toInt(-1);
        };

        if (intoTheDyingConnection) {
            // The service writes it into its end; it never gets out.
            proxy.swallowDown = true;
            QCOMPARE(push(QStringLiteral("lost_1")), 1);
            QTRY_VERIFY_WITH_TIMEOUT(proxy.swallowed > 0, 10000);
            proxy.cut();
            proxy.swallowDown = false;
        } else {
            proxy.refuse = true;
            proxy.cut();
            QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains(QStringLiteral("disconnected")), 10000);
            QTest::qWait(300);
            QCOMPARE(push(QStringLiteral("lost_1")), 0);
            proxy.refuse = false;
        }
        QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains(QStringLiteral("connected")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rec.notifications, (QStringList{"{\"id\":\"lost_1\"}"}), 10000);
        QCOMPARE(push(QStringLiteral("after_2")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rec.notifications.size(), 2, 10000);
        QTest::qWait(300);
        QCOMPARE(rec.notifications, (QStringList{"{\"id\":\"lost_1\"}", "{\"id\":\"after_2\"}"}));
        session.cleanup();
    }

    // Last: it stops and restarts the shared service.
    void serviceStoppedAndBackGivesDisconnectedThenConnected()
    {
        QString email;
        newAccount(&email);
        QTemporaryDir data;
        SdkRecorder rec;
        RiZevadoRED session(kApp, data.path(), &rec);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(session, rec, login, email));
        rec.events.clear();
        const quint16 port = m_service->port();
        m_service->stop();
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"disconnected"}), 10000);
        QCOMPARE(session.userState(), 2);
        QTest::qWait(500);
        QVERIFY(m_service->start(port));
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"disconnected", "connected"}), 15000);
        QCOMPARE(session.userState(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_SessionService)
#include "tst_SessionService.moc"
