// The service facing a hostile or unlucky peer: heads trickled in, passwords
// guessed, crash reports flooded or posted by a web page, names of nothing but
// separators, and the driver's command line.
#include "service/Wire/ServiceLog.h"
#include "service/Driver/ActCommand.h"
#include "service/Http/ServiceServer.h"
#include "service/ServiceAssembly.h"
#include "service/Modules/SignInBrake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Runs the service inside the test's own thread and talks to it over real local sockets, as a
// WebSocket client, an HTTP client or the test driver. Because both ends share one thread, each
// wait has to turn the event loop, or the service could never answer; this constant bounds those
// waits. Tests that need exact delays call SignInBrake directly and compare with its own
// delayAfter(), while the others check status codes, counts and elapsed time. Accounts are made
// over the control channel before a client signs in.
constexpr int kWaitMs = 20000;

// A complete service on a port of its own. Members are destroyed in reverse order, so the server
// goes before the service whose core and routes it was given, and the folder goes last, when
// nothing writes to it any more.
struct Running {
    QTemporaryDir dir;
    std::unique_ptr<ServiceAssembly> service;
    std::unique_ptr<ServiceServer> server;
    // The options are taken by value, so a test can set its own limits while the folder, the test
    // control and the brake's delays are overwritten here. A test that needs other delays has to
    // build its service by hand.
    explicit Running(ServiceAssembly::Options o = {})
    {
        o.dataFolder = dir.path();
        o.testControl = true;
        // Slowed answers stay short here; the counts are what is checked.
        o.signInBrake.firstDelayMs = 1;
        // Delays double from the first one, so with 1 ms they run 1, 2, 4 and then stay at 4.
        o.signInBrake.maxDelayMs = 4;
        service = std::make_unique<ServiceAssembly>(o);
        service->start();
        server = std::make_unique<ServiceServer>(service->core(), service->routes());
        // Port 0 lets the system choose a free one, so tests can run side by side. port() has a
        // meaning only after this call.
        server->listen(0);
    }
    quint16 port() const { return server->port(); }
};

// One WebSocket channel that asks and waits for each answer.
class Channel {
public:
    Channel(quint16 port, const char* path)
    {
        // Sorts what arrives: a text with "re" is stored under the id it answers, one with "event"
        // joins the list in order of arrival. Text that is not a JSON object becomes an empty
        // object and is ignored.
        QObject::connect(&m_ws, &QWebSocket::textMessageReceived, &m_ws, [this](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QLatin1String("re")))
                m_answers.insert(o.value(QLatin1String("re")).toInteger(), o);
            else if (o.contains(QLatin1String("event")))
                m_events.append(o);
        });
        m_ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path))));
        // The constructor returns only when the connection is up or the wait has run out, so a
        // test should look at isOpen() before blaming a later answer.
        m_open = QTest::qWaitFor([this] { return m_ws.state() == QAbstractSocket::ConnectedState; }, kWaitMs);
    }
    bool isOpen() const { return m_open; }
    // The whole answer: code 0 and result, or code and message.
    QJsonObject ask(const QString& op, const QJsonObject& args = {})
    {
        // Ids start at 1 and are counted per channel. Zero would not do, as the service's parser
        // drops a request with that id.
        const qint64 id = ++m_next;
        QJsonObject req{{"id", double(id)}, {"op", op}, {"args", args}};
        m_ws.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        // Turns the event loop, so events and answers to other requests are stored meanwhile. If
        // nothing comes in time the code is -1, which no test expects from the service.
        if (!QTest::qWaitFor([&] { return m_answers.contains(id); }, kWaitMs))
            return QJsonObject{{"code", -1}};
        return m_answers.take(id);
    }
    int code(const QString& op, const QJsonObject& args = {}) { return ask(op, args).value(QLatin1String("code")).toInt(); }
    // Sends without waiting; answered() gives the codes once all have come.
    qint64 send(const QString& op, const QJsonObject& args = {})
    {
        // Numbers from the same counter as ask(), so both can be used on one channel. The answer
        // stays in the map until the test looks, since hasAnswer() and codeOf() do not remove it.
        const qint64 id = ++m_next;
        QJsonObject req{{"id", double(id)}, {"op", op}, {"args", args}};
        m_ws.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        return id;
    }
    bool hasAnswer(qint64 id) const { return m_answers.contains(id); }
    // Gives -1 while no answer has come, so that silence cannot pass for the success code 0.
    int codeOf(qint64 id) const { return m_answers.value(id).value(QLatin1String("code")).toInt(-1); }
    // The events of that name that came so far.
    QList<QJsonObject> events(const QString& name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : m_events)
            if (e.value(QLatin1String("event")).toString() == name)
                out.append(e);
        return out;
    }

private:
    QWebSocket m_ws;
    QHash<qint64, QJsonObject> m_answers;
    QList<QJsonObject> m_events;
    qint64 m_next = 0;
    bool m_open = false;
};

QJsonObject login(const QString& email, const QString& password)
{
    return {{"email", email}, {"password", password}};
}

struct Reply {
    // Stays 0 when there was no connection or the bytes that came back were no HTTP/1.1 reply.
    int status = 0;
    QByteArray body;
};

// Writes `bytes` (each piece after `pauseMs`) and reads until the peer closes.
Reply exchange(quint16 port, const QList<QByteArray>& pieces, int pauseMs = 0)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    Reply r;
    if (!s.waitForConnected(kWaitMs))
        return r;
    QByteArray all;
    for (const QByteArray& piece : pieces) {
        // The service may answer and close before all pieces are out, as it does when it cuts a
        // slow head. Writing stops then, and the reply is read below.
        if (s.state() != QAbstractSocket::ConnectedState)
            break;
        s.write(piece);
        s.flush();
        QElapsedTimer paused;
        paused.start();
        // With a pause of 0 this loop is skipped and the pieces go out at once. Replies are
        // gathered during pauses too, since an early answer may come between two pieces.
        while (paused.elapsed() < pauseMs && s.state() == QAbstractSocket::ConnectedState) {
            // The service runs in this thread.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            s.waitForReadyRead(10);
            all += s.readAll();
        }
    }
    QElapsedTimer t;
    t.start();
    // The end of the reply is taken from the closing of the connection, not from a Content-Length.
    // If the peer keeps it open, the loop gives up after kWaitMs with what has come so far.
    while (t.elapsed() < kWaitMs && s.state() == QAbstractSocket::ConnectedState) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        s.waitForReadyRead(10);
        all += s.readAll();
    }
    // Fetches bytes that arrived together with the close, after the last read in the loop.
    all += s.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (all.startsWith("HTTP/1.1 ") && end > 0) {
        // "HTTP/1.1 " is nine characters long, so the three digits at offset 9 are the status:
        // "HTTP/1.1 408 ..." gives 408. The body starts four bytes after the position found, past
        // the empty line.
        r.status = all.mid(9, 3).toInt();
        r.body = all.mid(end + 4);
    }
    return r;
}

Reply post(quint16 port, const QByteArray& target, const QByteArray& body, const QByteArray& headers = {})
{
    // The extra headers are pasted in as they are, so each must bring its own line end; one
    // without it would run into Content-Type. The length is counted from the body, which may
    // therefore hold any bytes.
    return exchange(port, {"POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body});
}

Reply crashReport(quint16 port, const QByteArray& app, const QByteArray& extra = {})
{
    QByteArray headers = extra;
    // A null name leaves the header out altogether, while an empty but non-null one would send it
    // with no value. The five-byte body "crash" is what the byte limits in the tests below count.
    if (!app.isNull())
        headers += "X-Client-App: " + app + "\r\n";
    return post(port, "/crash-reports", "crash", headers);
}

QString newAccount(Channel& control, const QString& email, const QString& password)
{
    // If any step of the answer is missing the chain ends in an empty string, which is why callers
    // check the id with isEmpty().
    return control.ask(QStringLiteral("driver.createAccount"), {{"email", email}, {"password", password}})
        .value(QLatin1String("result"))
        .toObject()
        .value(QLatin1String("user_id"))
        .toString();
}

}  // namespace

class tst_ServiceHardening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ServiceLog::setQuiet(true); }

    void trickledHeadIsCut()
    {
        Running r;
        // The limit covers the head as a whole. The hundred single bytes below would take 10 s and
        // never bring an empty line, so the 408 has to come from this 1 s limit long before they
        // are all sent.
        r.server->setHeadTimeoutMs(1000);
        // One byte every 100 ms keeps an idle timer alive for ever.
        QList<QByteArray> pieces{"GET /nothing HTTP/1.1\r\n"};
        for (int i = 0; i < 100; ++i)
            pieces.append("X");
        const Reply reply = exchange(r.port(), pieces, 100);
        QCOMPARE(reply.status, 408);
    }

    // With the default policy three failures cost nothing. The fourth costs 250 ms and each
    // further one doubles it, so 5, 6, 7 and 8 give 500, 1000, 2000 and 4000, where it stays.
    void slowedAnswersGrowAndStop_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("third") << 3 << 0;
        QTest::newRow("fourth") << 4 << 250;
        QTest::newRow("fifth") << 5 << 500;
        QTest::newRow("seventh") << 7 << 2000;
        QTest::newRow("eighth") << 8 << 4000;
        QTest::newRow("twentieth") << 20 << 4000;
    }
    void slowedAnswersGrowAndStop()
    {
        QFETCH(int, failures);
        QFETCH(int, delayMs);
        QCOMPARE(SignInBrake::delayAfter(SignInBrake::Policy(), failures), delayMs);
    }

    // Guessing slows the account's tries down but never locks its owner out.
    void tenFailuresThenTheRightPasswordGetsIn()
    {
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(control.isOpen());
        QVERIFY(!newAccount(control, "victim@ravelo.test", "right one").isEmpty());
        // Each guess from a fresh connection: only the account's count sees them all.
        for (int i = 0; i < 12; ++i) {
            Channel guesser(r.port(), "/ws");
            QVERIFY(guesser.isOpen());
            // Every second guess writes the address in capitals, so that both spellings name one
            // account. The answer must stay 401 for all twelve and not turn into a refusal.
            QCOMPARE(guesser.code("session.login", login(i % 2 ? "VICTIM@ravelo.test" : "victim@ravelo.test", "guess")), 401);
        }
        Channel owner(r.port(), "/ws");
        QCOMPARE(owner.code("session.login", login("victim@ravelo.test", "right one")), 0);
        // Other accounts are not held back.
        QVERIFY(!newAccount(control, "other@ravelo.test", "pw").isEmpty());
        Channel other(r.port(), "/ws");
        QCOMPARE(other.code("session.login", login("other@ravelo.test", "pw")), 0);
    }

    // The wait before a try grows with the account's and the connection's
    // failures, tries still being checked counting as failures.
    void triesWaitByTheirAccountAndConnection()
    {
        SignInBrake::Policy policy;
        SignInBrake brake(policy);
        QObject first;
        QObject second;
        for (int i = 0; i < 5; ++i) {
            // checking() registers a try and returns its wait as if that try had failed too, so i
            // earlier failures give the delay for i + 1: 0, 0, 0, 250 and 500 ms here. settled()
            // then takes the try out of those being checked, and failed() counts it for good;
            // leaving out settled() would count it twice.
            QCOMPARE(brake.checking("a@ravelo.test", &first), SignInBrake::delayAfter(policy, i + 1));
            brake.settled("a@ravelo.test", &first);
            brake.failed("a@ravelo.test", &first);
        }
        // The account slows a fresh connection; the connection slows another account.
        QCOMPARE(brake.checking("A@ravelo.test", &second), SignInBrake::delayAfter(policy, 6));
        // The connection brings five failures and this try makes six, though account b has none.
        // The try is not settled, so it goes on counting against the connection further down.
        QCOMPARE(brake.checking("b@ravelo.test", &first), SignInBrake::delayAfter(policy, 6));
        // Sent together: the second waits as if the first had failed.
        QCOMPARE(brake.checking("c@ravelo.test", nullptr), 0);
        QCOMPARE(brake.checking("c@ravelo.test", nullptr), 0);
        QCOMPARE(brake.checking("c@ravelo.test", nullptr), 0);
        // The first three are still being checked and none has failed, yet the fourth already
        // waits 250 ms. Without this, tries sent together would all be free.
        QCOMPARE(brake.checking("c@ravelo.test", nullptr), SignInBrake::delayAfter(policy, 4));
        // Makes sure the comparison above was not between two zeros.
        QVERIFY(SignInBrake::delayAfter(policy, 4) > 0);
        // A success clears the account, not the connection.
        brake.settled("A@ravelo.test", &second);
        brake.succeeded("a@ravelo.test");
        QCOMPARE(brake.checking("a@ravelo.test", &second), 0);
        // Seven is made of five failures, the unsettled try for b and this one, which comes to
        // 2000 ms. It shows that the success for account a left the connection's count alone.
        QCOMPARE(brake.checking("d@ravelo.test", &first), SignInBrake::delayAfter(policy, 7));
        QVERIFY(!brake.refuses(&second));
        // Ten failures bring this connection to its limit, and from then on it is refused, not
        // just slowed.
        for (int i = 0; i < 10; ++i)
            brake.failed("e@ravelo.test", &second);
        QVERIFY(brake.refuses(&second));
        // Tries without a connection have no such count: four were registered with a null one
        // above, and it is still not refused.
        QVERIFY(!brake.refuses(nullptr));
    }

    // Guesses at one account sent together, each on a connection of its own,
    // are looked at one after another: the last waits for all the waits before it.
    void guessesAtOnceOnManyConnectionsTakeTurns()
    {
        SignInBrake::Policy policy;
        SignInBrake brake(policy);
        constexpr int kGuesses = 100;
        std::vector<std::unique_ptr<QObject>> connections;
        qint64 owed = 0;
        int last = 0;
        for (int i = 0; i < kGuesses; ++i) {
            // The objects stay in the vector so that every guess has a different address. One
            // freed early could lend its address to the next, and two guesses would then look like
            // one connection.
            connections.push_back(std::make_unique<QObject>());
            const int wait = brake.checking(QStringLiteral("victim@ravelo.test"), connections.back().get());
            // Adds up what the guesses owe one after another: 3750 ms for the first seven, then 93
            // times 4000 ms, in all 375750 ms. That is the 300 s checked below with room to spare.
            owed += SignInBrake::delayAfter(policy, i + 1);
            // Each waits at least its own delay past the one before (the clock may move a little).
            QVERIFY2(wait >= last + SignInBrake::delayAfter(policy, i + 1) - 50, qPrintable(QString::number(i)));
            last = wait;
        }
        // The waits are counted from the moment of each call, so time spent in the loop shortens
        // the later ones a little; 100 ms are allowed for that.
        QVERIFY(last >= owed - 100);
        QVERIFY(owed > 300 * 1000);
        // Another account is not held up by them.
        QObject other;
        QCOMPARE(brake.checking(QStringLiteral("other@ravelo.test"), &other), 0);
    }

    // The same against the service: guesses on many connections at once
    // finish no sooner than their waits one after another, and the owner gets in.
    void parallelGuessesOnManyConnectionsAreSlowed()
    {
        constexpr int kGuesses = 16;
        QTemporaryDir dir;
        // Built by hand because Running would set the delays to a few milliseconds, too short to
        // measure.
        ServiceAssembly::Options o;
        o.dataFolder = dir.path();
        o.testControl = true;
        o.signInBrake.firstDelayMs = 40;
        o.signInBrake.maxDelayMs = 80;
        ServiceAssembly service(o);
        service.start();
        ServiceServer server(service.core(), service.routes());
        QVERIFY(server.listen(0));
        Channel control(server.port(), "/control");
        QVERIFY(!newAccount(control, "many@ravelo.test", "right one").isEmpty());
        std::vector<std::unique_ptr<Channel>> channels;
        for (int i = 0; i < kGuesses; ++i) {
            channels.push_back(std::make_unique<Channel>(server.port(), "/ws"));
            QVERIFY(channels.back()->isOpen());
        }
        // With 40 ms doubling to a ceiling of 80, the sixteen guesses owe 0 three times, 40 once
        // and 80 twelve times: 1000 ms.
        int owed = 0;
        for (int i = 1; i <= kGuesses; ++i)
            owed += SignInBrake::delayAfter(o.signInBrake, i);
        QElapsedTimer clock;
        // Started before the first guess is sent, so the measured time cannot come out shorter
        // than the service's own waits.
        clock.start();
        // Ids repeat from channel to channel, so each has to be kept with the channel it was sent
        // on.
        QList<QPair<Channel*, qint64>> sent;
        for (auto& c : channels)
            sent.append({c.get(), c->send("session.login", login("many@ravelo.test", "guess"))});
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(sent.begin(), sent.end(), [](const auto& s) { return s.first->hasAnswer(s.second); }); }, kWaitMs));
        QVERIFY2(clock.elapsed() >= owed, qPrintable(QStringLiteral("%1 ms, owed %2").arg(clock.elapsed()).arg(owed)));
        for (const auto& s : sent)
            QCOMPARE(s.first->codeOf(s.second), 401);
        Channel owner(server.port(), "/ws");
        QCOMPARE(owner.code("session.login", login("many@ravelo.test", "right one")), 0);
    }

    // The owner's device proved an earlier sign-in: its tries wait only by
    // its own failures, ahead of the account's queue, until it fails too often.
    void knownDeviceGoesAheadOfTheAccountsQueue()
    {
        SignInBrake::Policy policy;
        SignInBrake brake(policy);
        std::vector<std::unique_ptr<QObject>> connections;
        int last = 0;
        for (int i = 0; i < 100; ++i) {
            connections.push_back(std::make_unique<QObject>());
            last = brake.checking(QStringLiteral("victim@ravelo.test"), connections.back().get());
        }
        QVERIFY(last > 300 * 1000);
        QObject owner;
        // A proof the brake has not seen before is trusted, as it has no failures yet. Whether it
        // is genuine is not decided here.
        QVERIFY(brake.trusts(QStringLiteral("proof")));
        // The account has a hundred tries in its queue, but this one is counted by proof and
        // connection alone, so it is free like any first try.
        QCOMPARE(brake.checkingKnown(QStringLiteral("proof"), &owner), 0);
        brake.settledKnown(QStringLiteral("proof"), &owner);
        // The account's queue is as long as before: the known try took no turn.
        QObject stranger;
        QVERIFY(brake.checking(QStringLiteral("victim@ravelo.test"), &stranger) >= last);
        // A known device that keeps failing waits by its own count, then joins the queue.
        for (int i = 0; i < policy.connectionLimit; ++i) {
            // A new connection each round keeps that count at one, so the growing delay can only
            // come from the proof's own failures.
            QObject fresh;
            QCOMPARE(brake.checkingKnown(QStringLiteral("proof"), &fresh), SignInBrake::delayAfter(policy, i + 1));
            brake.settledKnown(QStringLiteral("proof"), &fresh);
            brake.failedKnown(QStringLiteral("proof"), &fresh);
        }
        // Once the failures under one proof reach connectionLimit, trust in it ends. It is lost
        // for that proof alone, and a success gives it back.
        QVERIFY(!brake.trusts(QStringLiteral("proof")));
        QVERIFY(brake.trusts(QStringLiteral("another proof")));
        brake.succeededKnown(QStringLiteral("proof"));
        QVERIFY(brake.trusts(QStringLiteral("proof")));
    }

    // A hundred wrong passwords at once, each on a connection of its own, and
    // the owner after them: from the device that signed in before, in as fast
    // as a sign-in with nobody guessing; without that device's proof (or with
    // another account's), still slowed behind the guesses.
    void ownerFromAKnownDeviceIsNotHeldBackByGuesses()
    {
        constexpr int kGuesses = 100;
        QTemporaryDir dir;
        ServiceAssembly::Options o;
        o.dataFolder = dir.path();
        o.testControl = true;
        ServiceAssembly service(o);
        service.start();
        ServiceServer server(service.core(), service.routes());
        QVERIFY(server.listen(0));
        Channel control(server.port(), "/control");
        QVERIFY(!newAccount(control, "owner@ravelo.test", "right one").isEmpty());
        QVERIFY(!newAccount(control, "mallory@ravelo.test", "mine").isEmpty());
        QElapsedTimer clock;
        // The owner's device signs in once, with nobody guessing: the normal time.
        QString proof;
        qint64 normalMs = 0;
        {
            // The scope closes the device's connection again. The token it received is later used
            // from another connection, so what is recognised is the token and not the socket.
            Channel device(server.port(), "/ws");
            clock.start();
            const QJsonObject in = device.ask("session.login", login("owner@ravelo.test", "right one"));
            normalMs = clock.elapsed();
            QCOMPARE(in.value("code").toInt(-1), 0);
            proof = in.value("result").toObject().value("device_token").toString();
            QVERIFY(!proof.isEmpty());
        }
        QString othersProof;
        {
            Channel mallory(server.port(), "/ws");
            othersProof = mallory.ask("session.login", login("mallory@ravelo.test", "mine")).value("result").toObject().value("device_token").toString();
            // Two accounts must get different tokens, or the try with the other account's token
            // below would prove nothing.
            QVERIFY(!othersProof.isEmpty() && othersProof != proof);
        }
        std::vector<std::unique_ptr<Channel>> guessers;
        for (int i = 0; i < kGuesses; ++i) {
            guessers.push_back(std::make_unique<Channel>(server.port(), "/ws"));
            QVERIFY(guessers.back()->isOpen());
        }
        for (auto& g : guessers)
            g->send("session.login", login("owner@ravelo.test", "guess"));
        // Every guess past the free ones is told it waits: all are queued.
        const auto slowed = [&] {
            return std::count_if(guessers.begin(), guessers.end(), [](const auto& g) { return !g->events("session.slowed").isEmpty(); });
        };
        // Three guesses are free and get no notice, so 97 notices mean the whole crowd is in the
        // queue. The owner must not start earlier, or there would be nothing to overtake.
        QVERIFY(QTest::qWaitFor([&] { return slowed() >= kGuesses - 3; }, kWaitMs));

        Channel owner(server.port(), "/ws");
        // Restarted after the channel is open, so that only the sign-in is timed, as it was in the
        // undisturbed case.
        clock.restart();
        const QJsonObject in = owner.ask("session.login", QJsonObject{{"email", "owner@ravelo.test"}, {"password", "right one"}, {"device", proof}});
        const qint64 knownMs = clock.elapsed();
        qInfo("owner's sign-in: %lld ms with nobody guessing, %lld ms from the known device after %d guesses", normalMs, knownMs, kGuesses);
        QCOMPARE(in.value("code").toInt(-1), 0);
        QVERIFY(owner.events("session.slowed").isEmpty());
        // Signing in with a proof gives back the same token, so the device can go on using the one
        // it has.
        QCOMPARE(in.value("result").toObject().value("device_token").toString(), proof);
        // The bound is generous for slow machines, the greater of 5 s and ten times the normal
        // time, and still far below the 375 s that the queue would cost.
        QVERIFY2(knownMs < std::max<qint64>(5000, normalMs * 10), qPrintable(QStringLiteral("%1 ms").arg(knownMs)));

        // Without the proof, or with another account's, the owner's right
        // password waits behind every guess, and is told so.
        int owed = 0;
        for (int i = 1; i <= kGuesses; ++i)
            owed += SignInBrake::delayAfter(o.signInBrake, i);
        // The empty string stands for a request with no "device" member at all. Both rounds have
        // to end up behind the guesses.
        for (const QString& carried : {QString(), othersProof}) {
            Channel stranger(server.port(), "/ws");
            QJsonObject args = login("owner@ravelo.test", "right one");
            if (!carried.isEmpty())
                args.insert("device", carried);
            // Sent without waiting, because the answer is over six minutes away and ask() would
            // give up after kWaitMs. The announced wait is checked in its place.
            const qint64 id = stranger.send("session.login", args);
            QVERIFY(QTest::qWaitFor([&] { return !stranger.events("session.slowed").isEmpty(); }, kWaitMs));
            const qint64 waitMs = qint64(stranger.events("session.slowed").first().value("wait_ms").toDouble());
            // The queue has been running down since the guesses were sent, so the announced wait
            // may be up to 5 s short of the full sum.
            QVERIFY2(waitMs >= owed - 5000, qPrintable(QStringLiteral("told %1 ms, owed %2").arg(waitMs).arg(owed)));
            QVERIFY(!stranger.hasAnswer(id));
        }
    }

    void oneConnectionGuessingManyAccountsIsRefused()
    {
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(!newAccount(control, "real@ravelo.test", "pw").isEmpty());
        Channel guesser(r.port(), "/ws");
        // Ten different accounts with one failure each: no account's count gets far, but the
        // connection's reaches its limit.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(guesser.code("session.login", login(QStringLiteral("user%1@ravelo.test").arg(i), "guess")), 401);
        // Even the right password gets 429 on this connection. The account itself is not blocked,
        // as the fresh connection after it shows.
        QCOMPARE(guesser.code("session.login", login("real@ravelo.test", "pw")), 429);
        Channel other(r.port(), "/ws");
        QCOMPARE(other.code("session.login", login("real@ravelo.test", "pw")), 0);
    }

    // Sign-ins sent together, before any is answered: one connection stops at
    // its limit, guesses from many only wait, and the owner still gets in.
    void guessesSentAtOnceStopAtTheLimit_data()
    {
        QTest::addColumn<bool>("oneConnection");
        QTest::addColumn<int>("refused");
        // Fourteen guesses against a limit of ten for one connection leave four refused. Spread
        // over fourteen connections, no connection has more than one and none is refused.
        QTest::newRow("on one connection") << true << 4;
        QTest::newRow("each on its own connection") << false << 0;
    }
    void guessesSentAtOnceStopAtTheLimit()
    {
        QFETCH(bool, oneConnection);
        QFETCH(int, refused);
        constexpr int kGuesses = 14;
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(!newAccount(control, "target@ravelo.test", "right one").isEmpty());
        std::vector<std::unique_ptr<Channel>> channels;
        for (int i = 0; i < (oneConnection ? 1 : kGuesses); ++i) {
            channels.push_back(std::make_unique<Channel>(r.port(), "/ws"));
            QVERIFY(channels.back()->isOpen());
        }
        QList<QPair<Channel*, qint64>> sent;
        for (int i = 0; i < kGuesses; ++i) {
            Channel* c = channels.at(oneConnection ? 0 : size_t(i)).get();
            // On one connection each guess names another account: only the connection's count holds.
            const QString email = oneConnection ? QStringLiteral("target%1@ravelo.test").arg(i) : QStringLiteral("target@ravelo.test");
            sent.append({c, c->send("session.login", login(email, "guess"))});
        }
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(sent.begin(), sent.end(), [](const auto& s) { return s.first->hasAnswer(s.second); }); }, kWaitMs));
        // Only how often each code came is compared, so it does not matter which of the guesses
        // were refused.
        QMap<int, int> codes;
        for (const auto& s : sent)
            ++codes[s.first->codeOf(s.second)];
        QMap<int, int> expected{{401, kGuesses - refused}};
        // A 429 entry with a count of 0 would make the maps differ, as the tally holds only codes
        // that occurred.
        if (refused > 0)
            expected.insert(429, refused);
        QCOMPARE(codes, expected);
        Channel owner(r.port(), "/ws");
        QCOMPARE(owner.code("session.login", login("target@ravelo.test", "right one")), 0);
    }

    void successClearsTheCount()
    {
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(!newAccount(control, "forgetful@ravelo.test", "pw").isEmpty());
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 9; ++i) {
                // Each typo comes from a new connection, so no connection gets near its limit and
                // the account's count is the only one that grows. The second round repeats the
                // first after a success.
                Channel c(r.port(), "/ws");
                QCOMPARE(c.code("session.login", login("forgetful@ravelo.test", "typo")), 401);
            }
            Channel c(r.port(), "/ws");
            QCOMPARE(c.code("session.login", login("forgetful@ravelo.test", "pw")), 0);
        }
    }

    void signOnPageLetsTheOwnerInAfterGuesses()
    {
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(!newAccount(control, "page@ravelo.test", "right").isEmpty());
        const QByteArray page = "/ssologin?type=ios&target=plenzo-sso-login://";
        for (int i = 0; i < 12; ++i) {
            const Reply guess = post(r.port(), page, "email=page%40ravelo.test&password=guess");
            // A wrong password shows the page again with status 200, so the status does not tell
            // success from failure. The message in the body does, and after a sign-in the "token="
            // in it.
            QCOMPARE(guess.status, 200);
            QVERIFY(guess.body.contains("Incorrect email or password."));
        }
        const Reply owner = post(r.port(), page, "email=page%40ravelo.test&password=right");
        QCOMPARE(owner.status, 200);
        QVERIFY(owner.body.contains("token="));
    }

    // Guesses posted together, before any is answered, only wait: each is
    // answered with the form again, and the owner gets in after them.
    void signOnPageGuessesAtOnceLetTheOwnerIn()
    {
        constexpr int kGuesses = 14;
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(!newAccount(control, "pages@ravelo.test", "right").isEmpty());
        const QByteArray body = "email=pages%40ravelo.test&password=guess";
        // Written out here because post() waits for its reply before it returns, so the guesses
        // could not be under way at the same time.
        const QByteArray request = "POST /ssologin?type=ios&target=plenzo-sso-login:// HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < kGuesses; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, r.port());
        }
        // All sockets are connected before the first request is written; otherwise early guesses
        // might be answered while later ones were still connecting.
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(sockets.begin(), sockets.end(), [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }); }, kWaitMs));
        for (auto& s : sockets)
            s->write(request);
        std::vector<QByteArray> replies(sockets.size());
        QVERIFY(QTest::qWaitFor([&] {
            bool all = true;
            for (size_t i = 0; i < sockets.size(); ++i) {
                // Every pass reads from all sockets, also those already closed, and adds to each
                // reply what has come. The wait ends when no socket is connected any longer, which
                // means that every reply has been sent.
                replies[i] += sockets[i]->readAll();
                all = all && sockets[i]->state() != QAbstractSocket::ConnectedState;
            }
            return all;
        },
                                kWaitMs));
        QMap<int, int> statuses;
        for (size_t i = 0; i < sockets.size(); ++i) {
            replies[i] += sockets[i]->readAll();
            // Anything that is not an HTTP reply is counted under 0, so a connection dropped
            // without an answer makes the comparison fail.
            ++statuses[replies[i].startsWith("HTTP/1.1 ") ? replies[i].mid(9, 3).toInt() : 0];
        }
        QCOMPARE(statuses, (QMap<int, int>{{200, kGuesses}}));
        for (const QByteArray& reply : replies)
            QVERIFY(!reply.contains("token="));
        const Reply owner = post(r.port(), "/ssologin?type=ios&target=plenzo-sso-login://", "email=pages%40ravelo.test&password=right");
        QCOMPARE(owner.status, 200);
        QVERIFY(owner.body.contains("token="));
    }

    // Another account's pushes do not move a user's numbers: a sign-in tells
    // nobody how many pushes others were sent.
    void pushNumbersAreEachUsersOwn()
    {
        Running r;
        Channel control(r.port(), "/control");
        const QString watcher = newAccount(control, "watcher@ravelo.test", "pw");
        const QString busy = newAccount(control, "busy@ravelo.test", "pw");
        QVERIFY(!watcher.isEmpty() && !busy.isEmpty());
        // Signs in on a connection of its own and reads the number the service reports at that
        // moment. A missing number gives -1, which the check for more than 0 catches.
        const auto pushSeq = [&](const QString& email) {
            Channel c(r.port(), "/ws");
            return qint64(c.ask("session.login", login(email, "pw")).value("result").toObject().value("push_seq").toDouble(-1));
        };
        const qint64 before = pushSeq("watcher@ravelo.test");
        QVERIFY(before > 0);
        // This client stays signed in to receive the pushes, and its number at sign-in is the base
        // for theirs: after five, the last must carry busyBefore + 5.
        Channel busyClient(r.port(), "/ws");
        const qint64 busyBefore = qint64(busyClient.ask("session.login", login("busy@ravelo.test", "pw")).value("result").toObject().value("push_seq").toDouble());
        constexpr int kPushes = 5;
        for (int i = 0; i < kPushes; ++i)
            QCOMPARE(control.code("driver.sendPush", {{"user_id", busy}, {"payload", QJsonObject{{"n", i}}}}), 0);
        QVERIFY(QTest::qWaitFor([&] { return busyClient.events("push").size() == kPushes; }, kWaitMs));
        QCOMPARE(qint64(busyClient.events("push").last().value("seq").toDouble()), busyBefore + kPushes);
        // The five pushes to the other account must not show here. A counter shared by all users
        // would have moved this number by five.
        QCOMPARE(pushSeq("watcher@ravelo.test"), before);
        // The user's own push moves the user's number by one.
        Channel watching(r.port(), "/ws");
        QCOMPARE(watching.code("session.login", login("watcher@ravelo.test", "pw")), 0);
        QCOMPARE(control.code("driver.sendPush", {{"user_id", watcher}, {"payload", QJsonObject{{"n", 0}}}}), 0);
        QVERIFY(QTest::qWaitFor([&] { return watching.events("push").size() == 1; }, kWaitMs));
        QCOMPARE(qint64(watching.events("push").first().value("seq").toDouble()), before + 1);
        QCOMPARE(pushSeq("watcher@ravelo.test"), before + 1);
    }

    void crashReportsAreLimited()
    {
        ServiceAssembly::Options o;
        // One client may send three and all together five. The fourth from "one" is refused, "two"
        // and the nameless client fill the total of five, and "three" is refused though it has
        // sent nothing before.
        o.crashReportsPerClient = 3;
        o.crashReportsInAll = 5;
        Running r(o);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(crashReport(r.port(), "one").status, 201);
        QCOMPARE(crashReport(r.port(), "one").status, 429);
        // Accepted as the fourth of the total. The refused report must not have been counted, or
        // the nameless one after it would be the sixth and fail.
        QCOMPARE(crashReport(r.port(), "two").status, 201);
        QCOMPARE(crashReport(r.port(), QByteArray()).status, 201);
        QCOMPARE(crashReport(r.port(), "three").status, 429);
        Channel control(r.port(), "/control");
        QCOMPARE(control.ask("driver.crashReports").value("result").toObject().value("reports").toArray().size(), 5);
    }

    // A flood of reports, each allowed by the hourly budget, leaves only the
    // newest stored, in files as in the list.
    void crashReportsKeptAreBounded_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("left");
        QTest::newRow("by number") << 3 << qint64(1 << 20) << 3;
        // Reports are five bytes each, so two fit into 12 bytes and a third would make 15.
        QTest::newRow("by bytes") << 50 << qint64(12) << 2;
        // The newest report is kept even if it alone exceeds the byte limit; otherwise nothing
        // would be left.
        QTest::newRow("one larger than all bytes") << 50 << qint64(2) << 1;
    }
    void crashReportsKeptAreBounded()
    {
        QFETCH(int, kept);
        QFETCH(qint64, bytes);
        QFETCH(int, left);
        ServiceAssembly::Options o;
        // Well above the eight reports sent, so the limit per client does not step in and only the
        // limits on what is kept are tested.
        o.crashReportsPerClient = 100;
        o.crashReportsKept = kept;
        o.crashReportBytesKept = bytes;
        Running r(o);
        constexpr int kSent = 8;
        for (int i = 0; i < kSent; ++i)
            QCOMPARE(crashReport(r.port(), "flood", "X-Crash-File-Name: report-" + QByteArray::number(i) + "\r\n").status, 201);
        Channel control(r.port(), "/control");
        const QJsonArray reports = control.ask("driver.crashReports").value("result").toObject().value("reports").toArray();
        QStringList names;
        for (const QJsonValue& v : reports)
            names << v.toObject().value("file_name").toString();
        QStringList newest;
        // The list runs from oldest to newest: with two left of eight, report-6 comes before
        // report-7.
        for (int i = kSent - left; i < kSent; ++i)
            newest << QStringLiteral("report-%1").arg(i);
        QCOMPARE(names, newest);
        const QDir folder(r.dir.filePath(QStringLiteral("crash-reports")));
        // The files are counted apart from the list, since a report dropped from the list could
        // still leave its file on the disk.
        QCOMPARE(folder.entryList({QStringLiteral("*.crash")}, QDir::Files).size(), left);
    }

    void crashReportFromAWebPageIsRefused()
    {
        Running r;
        // Browsers add an Origin header to such a post by themselves, so its presence marks the
        // sender as a web page. The value "null", which they send for pages without an origin of
        // their own, is refused as well.
        QCOMPARE(crashReport(r.port(), "app", "Origin: http://evil.example\r\n").status, 403);
        QCOMPARE(crashReport(r.port(), "app", "Origin: null\r\n").status, 403);
        Channel control(r.port(), "/control");
        QCOMPARE(control.ask("driver.crashReports").value("result").toObject().value("reports").toArray().size(), 0);
    }

    void uploadOfWhatCannotBeAPageIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("code");
        QTest::newRow("slashes") << "///" << 0.0 << 400;
        QTest::newRow("folder only") << "folder/" << 0.0 << 400;
        QTest::newRow("blank after the folder") << "folder/   " << 0.0 << 400;
        QTest::newRow("a name") << "folder/plan.pdf" << 0.0 << 0;
        // The NUL is appended as a QChar because a string literal converted as a C string would
        // end there, and the row would test a plain "plan.pdf".
        QTest::newRow("NUL inside the name") << QStringLiteral("plan.pdf").append(QChar(0)).append(u".exe") << 0.0 << 400;
        QTest::newRow("only a NUL") << QString(QChar(0)) << 0.0 << 400;
        QTest::newRow("width of 1e12") << "plan.pdf" << 1e12 << 400;
        // 1 << 20 is 1048576 and still accepted, so a check that refuses this value itself fails
        // here.
        QTest::newRow("widest width") << "plan.pdf" << double(1 << 20) << 0;
    }
    void uploadOfWhatCannotBeAPageIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(int, code);
        Running r;
        Channel control(r.port(), "/control");
        const QString owner = newAccount(control, "up@ravelo.test", "pw");
        QVERIFY(!owner.isEmpty());
        // The upload needs a board that exists and belongs to the user. Without it the rows
        // expecting 400 could fail for another reason than their name or width.
        const QString board = control.ask("driver.createBoard", {{"user_id", owner}, {"name", "Plans"}})
                                  .value("result")
                                  .toObject()
                                  .value("board_id")
                                  .toString();
        QVERIFY(!board.isEmpty());
        Channel client(r.port(), "/ws");
        QCOMPARE(client.code("session.login", login("up@ravelo.test", "pw")), 0);
        QCOMPARE(client.code("upload.begin", {{"board_id", board}, {"kind", "image"}, {"name", name}, {"size", 10}, {"width", width}, {"height", 10}}), code);
    }

    void boardNameOfNothingIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("empty") << QString() << 400;
        QTest::newRow("only a NUL") << QString(QChar(0)) << 400;
        QTest::newRow("NUL inside") << QStringLiteral("Plans").append(QChar(0)).append(u"hidden") << 400;
        QTest::newRow("a name") << "Plans" << 0;
    }
    void boardNameOfNothingIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        Running r;
        Channel control(r.port(), "/control");
        QVERIFY(!newAccount(control, "boards@ravelo.test", "pw").isEmpty());
        Channel client(r.port(), "/ws");
        // Signing in comes first and must succeed, so that the code of the next request speaks of
        // the board's name and not of a missing session.
        QCOMPARE(client.code("session.login", login("boards@ravelo.test", "pw")), 0);
        QCOMPARE(client.code("board.create", {{"name", name}}), code);
    }

    void driverTakesAnEmailForTheUser()
    {
        Running r;
        Channel control(r.port(), "/control");
        const QString id = newAccount(control, "drive@ravelo.test", "pw");
        QVERIFY(!id.isEmpty());
        Channel client(r.port(), "/ws");
        QCOMPARE(client.code("session.login", login("drive@ravelo.test", "pw")), 0);
        const auto events = [&](const QString& user) {
            return control.ask("driver.connectionEvents", {{"user_id", user}}).value("result").toObject().value("events").toArray();
        };
        // Makes sure there is something to compare: two empty lists would be equal whatever the
        // email led to.
        QVERIFY(!events(id).isEmpty());
        QCOMPARE(events("drive@ravelo.test"), events(id));
        QCOMPARE(control.ask("driver.agents", {{"user_id", "nobody@ravelo.test"}}).value("code").toInt(), 404);
        // Exactly one connection is dropped, the client's. The control channel asking for it
        // belongs to no user and must stay up to bring the answer.
        QCOMPARE(control.ask("driver.dropConnections", {{"user_id", "drive@ravelo.test"}}).value("result").toObject().value("dropped").toInt(), 1);
    }

    void driverTakesDigitsForText()
    {
        Running r;
        Channel control(r.port(), "/control");
        // The password is sent as a JSON number, and the driver stores its digits as text, so the
        // client signs in with "1234" below.
        QCOMPARE(control.code("driver.createAccount", {{"email", "digits@ravelo.test"}, {"password", 1234}}), 0);
        Channel client(r.port(), "/ws");
        QCOMPARE(client.code("session.login", login("digits@ravelo.test", "1234")), 0);
        // A client's wire stays strict.
        Channel strict(r.port(), "/ws");
        QCOMPARE(strict.code("session.login", {{"email", "digits@ravelo.test"}, {"password", 1234}}), 400);
    }

    // A word is sent as JSON only when nothing is lost by it. "0042" would lose its zeros as a
    // number and twenty digits would be rounded in a double, so both stay text. Quotes let the
    // caller ask for text where bare digits would become a number.
    void commandLineKeepsValuesAsWritten_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("number") << "42" << QJsonValue(42);
        QTest::newRow("leading zero") << "0042" << QJsonValue("0042");
        QTest::newRow("long digits") << "12345678901234567890" << QJsonValue("12345678901234567890");
        QTest::newRow("quoted digits") << "\"2024\"" << QJsonValue("2024");
        QTest::newRow("text") << "Offsite" << QJsonValue("Offsite");
        QTest::newRow("list") << "[1,2]" << QJsonValue(QJsonArray{1, 2});
        QTest::newRow("flag") << "true" << QJsonValue(true);
    }
    void commandLineKeepsValuesAsWritten()
    {
        QFETCH(QString, word);
        QFETCH(QJsonValue, sent);
        QString error;
        // "boards" is the command and "--value" names the argument, so the word under test must
        // turn up in args under "value" with its JSON type intact.
        const auto request = ActCommand::parse({QStringLiteral("boards"), QStringLiteral("--value"), word}, &error);
        QVERIFY2(request, qPrintable(error));
        QCOMPARE(request->args.value(QLatin1String("value")), sent);
    }
};

// Starts a core application without a display, which the sockets and timers need for their event
// loop.
QTEST_GUILESS_MAIN(tst_ServiceHardening)
#include "tst_ServiceHardening.moc"
