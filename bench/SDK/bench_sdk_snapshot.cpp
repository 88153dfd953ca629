// Sign-in to a filled list through the SDK against ravelo-service, for 1k, 10k
// and 100k binders, beside a floor measured in the same run: the same answers'
// bytes, in as many messages, through a plain in-process QWebSocket echo.
// Printed as milliseconds and as the ratio of the two; the ratio staying flat
// from size to size is what shows the time growing with the list, no faster.
#include "SDK/RiZevadoRED.h"
#include "SDK/UserContactModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstdio>
#include <memory>

namespace {
// Each binder count goes through three stages that main runs in order. pageSizes reads the board
// list with a bare WebSocket client and records each answer's length, signInMs times the SDK
// signing in to the same account, and echoFloorMs replays messages of the recorded lengths through
// an echo server. The list of sizes is the only thing the first stage hands to the last.
// Everything runs on one thread, with waitFor turning the event loop, and a failure travels back
// as -1 or an empty list.
const QString kPassword = QStringLiteral("bench pass 2");
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
// Seeding is split so that no request asks for more than this: 100000 binders take ten requests,
// 1000 take a single one of 1000.
constexpr int kSeedChunk = 10000;

QJsonObject args(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto& [k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

// Runs the event loop while polling, because the sockets used here deliver their signals on this
// same thread. processEvents returns as soon as nothing is pending, so the wait spins rather than
// sleeps and adds little to a measured time. A condition that already holds returns true without
// handling an event.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The size of each page answer the service gives, read as the SDK reads them.
QList<qsizetype> pageSizes(quint16 port, const QString& email)
{
    QWebSocket socket;
    QHash<qint64, QByteArray> answers;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        // Answers are filed under the request id they echo in "re"; a message without one answers
        // no request and is dropped.
        if (o.contains(QLatin1String("re")))
            answers.insert(qint64(o.value(QLatin1String("re")).toDouble()), bytes);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
        return {};
    qint64 id = 0;
    // Makes the asynchronous socket look like a blocking call. Ids count up from 1, and an answer
    // that misses the 60 seconds comes back as an empty array, since take on a missing key yields
    // a default value.
    auto call = [&](const QString& op, const QJsonObject& a) {
        QJsonObject req = args({{"id", double(++id)}, {"op", op}, {"args", a}});
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        const qint64 mine = id;
        waitFor([&] { return answers.contains(mine); }, 60000);
        return answers.take(mine);
    };
    call(QStringLiteral("session.login"), args({{"email", email}, {"password", kPassword}, {"app", kApp}}));
    QList<qsizetype> sizes;
    QString after;
    // Follows the cursor: the first request carries no "after", and each later one sends the
    // "next" of the answer before it. A missing "next" reads as an empty string and ends the loop,
    // so a list that fits one page gives one size.
    do {
        QJsonObject a = args({{"size", 500}});
        if (!after.isEmpty())
            a.insert(QLatin1String("after"), after);
        const QByteArray answer = call(QStringLiteral("board.snapshot"), a);
        // Sizes already gathered are discarded too, so a partial list is not returned as a whole
        // one.
        if (answer.isEmpty())
            return {};
        sizes.append(answer.size());
        after = QJsonDocument::fromJson(answer).object().value("result").toObject().value("next").toString();
    } while (!after.isEmpty());
    return sizes;
}

// The same messages, one after the other as the SDK asks for them, through a plain echo.
double echoFloorMs(const QList<qsizetype>& sizes)
{
    // No port is given to listen, so the system picks a free one, which the client then reads from
    // serverPort.
    QWebSocketServer server(QStringLiteral("floor"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost))
        return -1;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        QWebSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QWebSocket::textMessageReceived, peer, [peer](const QString& text) {
            peer->sendTextMessage(text);
        });
    });
    QWebSocket client;
    int received = 0;
    QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [&](const QString& text) {
        // Parsed as the SDK parses an answer.
        if (QJsonDocument::fromJson(text.toUtf8()).isObject())
            ++received;
    });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    if (!waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000))
        return -1;
    QList<QString> messages;
    for (const qsizetype size : sizes) {
        QString text = QStringLiteral("{\"pad\":\"");
        // The wrapper takes 10 characters, 8 before the padding and 2 after, so a size of 500 gets
        // 490 x's and comes out at 500 bytes, all ASCII. A size under 10 gets no padding.
        text.append(QString(qMax<qsizetype>(0, size - 10), QLatin1Char('x')));
        text.append(QStringLiteral("\"}"));
        messages.append(text);
    }
    // Started once the connection is up and the messages are built, so neither counts towards the
    // floor.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < messages.size(); ++i) {
        client.sendTextMessage(messages.at(i));
        // The next message waits for this echo, which keeps one message in flight at a time.
        if (!waitFor([&] { return received == i + 1; }, 60000))
            return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// Returns the milliseconds from building the session to user state 2, or -1 on a timeout or a
// wrong count. The data folder is new for each call, so nothing stored by an earlier size shortens
// the sign-in.
double signInMs(const QString& email, int expected)
{
    QTemporaryDir data;
    SdkRecorder rec;
    QElapsedTimer t;
    t.start();
    auto session = std::make_unique<RiZevadoRED>(kApp, data.path(), &rec);
    UserRegisterLoginModel login(&rec);
    login.loginUserWithEmail(email, kPassword);
    if (!waitFor([&] { return session->userState() == 2; }, 600000))
        return -1;
    // Taken before the conversations are read, so the check below stays out of the figure.
    const double ms = t.nsecsElapsed() / 1e6;
    UserContactModel contacts(nullptr);
    const qsizetype listed = contacts.getConversations().size();
    contacts.cleanup();
    // A time for a list of another length could not be compared with the floor, so it counts as a
    // failure.
    if (listed != expected) {
        std::fprintf(stderr, "listed %lld of %d\n", static_cast<long long>(listed), expected);
        return -1;
    }
    return ms;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir serviceData;
    ServiceProcess service(serviceData.path());
    if (!service.start()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    // Must come before signInMs builds a session, as none of the arguments given to the session or
    // the login carries the service's port.
    qputenv("RAVELO_SERVICE_URL", service.baseURL().toUtf8());
    DriverClient driver;
    if (!driver.connectTo(service.port()))
        return 1;
    // "pages ms": the same pages read by a plain client, the service's share.
    std::printf("%-8s %10s %8s %10s %12s %12s %8s\n", "binders", "MB", "pages", "pages ms", "sign-in ms", "floor ms", "ratio");
    for (const int count : {1000, 10000, 100000}) {
        // Each size has its own account, so its list holds just its own binders, though the one
        // service keeps those of the earlier sizes as well.
        const QString email = QStringLiteral("bench%1@example.test").arg(count);
        const QString id = driver
                               .result(QStringLiteral("driver.createAccount"),
                                       args({{"email", email}, {"password", kPassword}, {"first_name", QStringLiteral("Bench")}, {"last_name", QString::number(count)}}))
                               .value("user_id")
                               .toString();
        for (int seeded = 0; seeded < count; seeded += kSeedChunk) {
            const int n = qMin(kSeedChunk, count - seeded);
            if (driver.result(QStringLiteral("driver.seedBoards"), args({{"user_id", id}, {"count", n}})).value("created").toInt() != n) {
                std::fprintf(stderr, "seeding failed\n");
                return 1;
            }
        }
        // This time also covers connecting and logging in, not just the pages.
        QElapsedTimer raw;
        raw.start();
        const QList<qsizetype> sizes = pageSizes(service.port(), email);
        const double rawMs = raw.nsecsElapsed() / 1e6;
        qsizetype bytes = 0;
        for (const qsizetype s : sizes)
            bytes += s;
        const double ours = signInMs(email, count);
        const double floor = echoFloorMs(sizes);
        // Besides catching -1, this keeps a zero floor from reaching the division below.
        if (ours < 0 || floor <= 0) {
            std::fprintf(stderr, "a run failed at %d binders\n", count);
            return 1;
        }
        std::printf("%-8d %10.2f %8lld %10.1f %12.1f %12.1f %8.1f\n", count, bytes / 1e6, static_cast<long long>(sizes.size()), rawMs, ours, floor,
                    ours / floor);
        // Shows a finished row while the next, larger size is still running, even when the output
        // goes to a pipe.
        std::fflush(stdout);
    }
    return 0;
}
