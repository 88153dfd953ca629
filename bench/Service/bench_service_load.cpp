// The local service under load, beside its floors run as children in the same
// run: requests a second of steady clients against a minimal Qt WebSocket
// server; the same clients alone, beside a client signing in again and again
// and beside a 1 GiB upload; the upload's time against a plain receiver doing
// the same hashing and temporary file. What the machine itself loses to such an
// upload is shown beside: the minimal server's rate while the plain receiver
// takes one. Figures are printed as ratios.
//
// On a shared machine the load of others changes from second to second, so
// what is compared is measured in short windows taken in turn (floor, ours,
// ours beside the other load, and again), and the median of the windows'
// ratios is printed beside the median rates.
#include "Support/ServiceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Measures request rates and upload times against a service process and against the floors
// program, and prints medians and ratios. main first makes the accounts, a board and a 1 GiB file,
// then lets the crowds take turns. Each Crowd runs LoadClients on threads of their own; they share
// its atomic counters and pause flag with the main thread, which sleeps and reads the count.
// Starting and resuming are queued calls, so a client's socket and stage are touched on its own
// thread alone. While a crowd's rate is read, an upload runs on a further thread.
constexpr int kSteadyClients = 4;
// Requests under way for each client, so a crowd of 4 steady clients has at most 32.
constexpr int kWindow = 8;
constexpr int kWindowMs = 1000;
constexpr int kWindows = 7;
// Time for a paused crowd's last answers to come in and for the resumed one to fill its window
// before counting starts.
constexpr int kSettleMs = 50;
constexpr qint64 kMiB = 1024 * 1024;
const QString kPassword = QStringLiteral("bench pass 1");

QByteArray request(qint64 id, const QString& op, const QJsonObject& args = {})
{
    // The id goes out as a JSON number and comes back as `re`, by which uploadPath() tells its
    // answers apart.
    QJsonObject req;
    req.insert(QLatin1String("id"), double(id));
    req.insert(QLatin1String("op"), op);
    req.insert(QLatin1String("args"), args);
    return QJsonDocument(req).toJson(QJsonDocument::Compact);
}

// A client on a thread of its own: signs in (unless `email` is empty), then
// keeps `kWindow` requests under way, counting answers; or, with `signIns`,
// signs in and out again and again. While `paused` holds it lets what is
// under way finish and sends nothing new until resume().
class LoadClient : public QObject {
public:
    LoadClient(quint16 port, QString email, bool signIns, std::atomic<qint64>* count, std::atomic<int>* ready,
               const std::atomic_bool* paused)
        : m_port(port)
        , m_email(std::move(email))
        , m_signIns(signIns)
        , m_count(count)
        , m_ready(ready)
        , m_paused(paused)
    {
    }
    void resume()
    {
        // Tops up to kWindow: with 3 requests still under way it sends 5. A client with a full
        // window sends nothing, so resuming a running crowd is harmless. A client in the middle of
        // signing in or out is left alone, as its next answer carries it on.
        if (m_stage == Stage::Steady) {
            for (; m_underWay < kWindow; ++m_underWay)
                m_socket->sendTextMessage(QString::fromUtf8(request(m_next++, QStringLiteral("user.profile"))));
        } else if (m_stage == Stage::Idle) {
            signIn();
        }
    }
    void start()
    {
        // Made here and not in the constructor, which runs on the creator's thread: start() is
        // queued to the client's own thread, where the socket must live.
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(m_socket, &QWebSocket::connected, this, [this] {
            if (m_email.isEmpty())
                return begin();
            signIn();
        });
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { onAnswer(text); });
        m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port)));
    }

private:
    void signIn()
    {
        // A pause takes hold only after the first sign-in was answered, so that a client can still
        // become ready. It then rests signed out, with nothing under way.
        if (m_paused->load() && m_counted) {
            m_stage = Stage::Idle;
            return;
        }
        QJsonObject args;
        args.insert(QLatin1String("email"), m_email);
        args.insert(QLatin1String("password"), kPassword);
        m_socket->sendTextMessage(QString::fromUtf8(request(m_next++, QStringLiteral("session.login"), args)));
        m_stage = Stage::SigningIn;
    }
    void begin()
    {
        m_stage = Stage::Steady;
        ++*m_ready;
        resume();
    }
    void onAnswer(const QString& text)
    {
        // The steady clients only count answers: parsing them whole cost the
        // clients as much as the server's work, and they, not the server, set the pace.
        if (m_stage == Stage::Steady && !text.contains(QLatin1String("\"re\":")))
            return;
        // The steady stage never reads `answer`, so it stays empty there; the other stages need
        // its fields.
        const QJsonObject answer = m_stage == Stage::Steady ? QJsonObject() : QJsonDocument::fromJson(text.toUtf8()).object();
        if (m_stage != Stage::Steady && !answer.contains(QLatin1String("re")))
            return;
        switch (m_stage) {
        case Stage::SigningIn:
            if (!m_signIns)
                return begin();
            // Only sign-ins with code 0 count; a missing code reads as -1 and so as a failure.
            if (answer.value(QLatin1String("code")).toInt(-1) == 0)
                ++*m_count;
            // Reports ready once for each client, however often it signs in, since Crowd compares
            // `ready` with the number of clients.
            if (!m_counted) {
                m_counted = true;
                ++*m_ready;
            }
            m_socket->sendTextMessage(QString::fromUtf8(request(m_next++, QStringLiteral("session.logout"))));
            m_stage = Stage::SigningOut;
            break;
        case Stage::SigningOut:
            signIn();
            break;
        case Stage::Steady:
            ++*m_count;
            // While running, each answer is replaced by a new request and m_underWay stays the
            // same. Under a pause it goes down instead, which tells resume() how many to send.
            if (m_paused->load()) {
                --m_underWay;
                break;
            }
            m_socket->sendTextMessage(QString::fromUtf8(request(m_next++, QStringLiteral("user.profile"))));
            break;
        case Stage::Idle:
            break;
        }
    }

    enum class Stage { SigningIn,
                       SigningOut,
                       Steady,
                       Idle };
    quint16 m_port;
    QString m_email;
    bool m_signIns;
    // These three point into the Crowd, which must outlive the client; its destructor sees to that
    // by waiting for the threads.
    std::atomic<qint64>* m_count;
    std::atomic<int>* m_ready;
    const std::atomic_bool* m_paused;
    QWebSocket* m_socket = nullptr;
    // Counts steady requests only; sign-ins and sign-outs go one at a time and are not included.
    int m_underWay = 0;
    Stage m_stage = Stage::Steady;
    qint64 m_next = 1;
    bool m_counted = false;
};

// Clients on their threads for as long as it lives.
class Crowd {
public:
    // Returns when every client is ready, or after 20 seconds even if some are not.
    Crowd(quint16 port, const QStringList& emails, bool signIns)
    {
        for (const QString& email : emails) {
            auto thread = std::make_unique<QThread>();
            auto* client = new LoadClient(port, email, signIns, &count, &ready, &m_paused);
            m_clients.push_back(client);
            client->moveToThread(thread.get());
            // The client has no parent, so this is what frees it, on its own thread as that ends.
            // The pointers in m_clients own nothing.
            QObject::connect(thread.get(), &QThread::finished, client, &QObject::deleteLater);
            thread->start();
            // Queued, so that start() runs in the new thread's event loop and not here.
            QMetaObject::invokeMethod(
                client, [client] { client->start(); }, Qt::QueuedConnection);
            m_threads.push_back(std::move(thread));
        }
        QElapsedTimer t;
        t.start();
        while (ready.load() < int(emails.size()) && t.elapsed() < 20000)
            QThread::msleep(10);
    }
    ~Crowd()
    {
        // The threads must end before the members go, because the clients still write to `count`
        // and `ready` and read m_paused.
        for (auto& t : m_threads) {
            t->quit();
            t->wait();
        }
    }
    void pause() { m_paused = true; }
    void resume()
    {
        m_paused = false;
        for (LoadClient* client : m_clients)
            QMetaObject::invokeMethod(
                client, [client] { client->resume(); }, Qt::QueuedConnection);
    }
    // Answers a second over `ms`, or while `busy` holds.
    double rate(int ms, const std::function<bool()>& busy = {})
    {
        const qint64 before = count.load();
        QElapsedTimer t;
        t.start();
        // With `busy` given, `ms` is ignored and the span lasts as long as the other work does,
        // checked every 2 ms.
        if (busy) {
            while (busy())
                QThread::msleep(2);
        } else {
            QThread::msleep(ms);
        }
        // Divides by the time that really passed, as a sleep can overrun: 20500 answers in 1025 ms
        // make 20000 a second. The lower bound of 1 ms avoids dividing by zero.
        return (count.load() - before) * 1000.0 / std::max<qint64>(1, t.elapsed());
    }
    std::atomic<qint64> count{0};
    std::atomic<int> ready{0};

private:
    std::atomic_bool m_paused{false};
    std::vector<LoadClient*> m_clients;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// Sorts its own copy, so the caller's windows keep the order by which print() pairs them. An even
// count takes the mean of the middle two: 1, 2, 3, 4 give 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One crowd runs while the others wait; its rate over one window.
double windowOf(Crowd& running, std::initializer_list<Crowd*> waiting)
{
    // Only the crowds listed are paused. One left out keeps its state, which is how the signer
    // runs beside the steady clients.
    for (Crowd* c : waiting)
        c->pause();
    running.resume();
    QThread::msleep(kSettleMs);
    return running.rate(kWindowMs);
}

// Runs the floors program for as long as it lives. `port` stays 0 if no port was printed within 10
// seconds.
class Child {
public:
    explicit Child(const QStringList& args)
    {
        // Errors go to the bench's own stderr, while stdout stays on the pipe to be read for the
        // port.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(FLOORS_PATH), args);
        QElapsedTimer t;
        t.start();
        QByteArray out;
        // Waits for the end of the line, since a read could stop in the middle of the port number.
        while (t.elapsed() < 10000 && !out.contains('\n')) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
        }
        const qsizetype at = out.indexOf("listening on ");
        // The text before the port is 13 characters long: "listening on 40123" gives 40123.
        if (at >= 0)
            port = quint16(out.mid(at + 13).trimmed().toUInt());
    }
    ~Child()
    {
        // The child runs its event loop without end, so it is killed, then waited for before the
        // QProcess goes.
        m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port = 0;

private:
    QProcess m_process;
};

// POSTs the file as one body; seconds until the answer, or -1.
double post(quint16 port, const QString& path, const QString& file)
{
    // Plain blocking calls need no event loop, so this can run on a std::thread while the main
    // thread reads a rate.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Started before connecting, so the time covers the connection, the whole body and the wait
    // for the answer.
    QElapsedTimer t;
    t.start();
    if (fd < 0 || s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return -1;
    const qint64 size = QFileInfo(file).size();
    const QByteArray head = "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
    bool ok = ::send(s, head.constData(), size_t(head.size()), 0) == head.size();
    std::vector<char> block(static_cast<size_t>(kMiB));
    for (qint64 sent = 0; ok && sent < size;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // A read error or a file that ends before `size` stops the upload, and the result is then
        // -1.
        ok = n > 0;
        // send() may take only part of a block: if 300000 of 1048576 bytes went out, the next call
        // starts there with the other 748576.
        for (ssize_t at = 0; ok && at < n;) {
            const ssize_t w = ::send(s, block.data() + at, size_t(n - at), 0);
            ok = w > 0;
            at += w;
        }
        sent += n;
    }
    char answer[512] = {};
    // MSG_WAITALL waits for 511 bytes or the end of the stream. The plain receiver answers with
    // 108, so its closing the connection is what ends the wait.
    ssize_t got = ok ? ::recv(s, answer, sizeof answer - 1, MSG_WAITALL) : 0;
    ::close(s);
    ::close(fd);
    const bool created = got > 12 && QByteArray(answer, int(got)).startsWith("HTTP/1.1 201");
    return created ? t.nsecsElapsed() / 1e9 : -1;
}

QString uploadPath(quint16 port, const QString& boardId, qint64 size)
{
    // Signs in on a connection of its own and asks for an upload, running a local event loop until
    // the path comes. The connection closes on return, before the path is used.
    QWebSocket socket;
    QString path;
    QEventLoop loop;
    QObject::connect(&socket, &QWebSocket::connected, &loop, [&] {
        QJsonObject args;
        args.insert(QLatin1String("email"), QStringLiteral("uploader@example.test"));
        args.insert(QLatin1String("password"), kPassword);
        socket.sendTextMessage(QString::fromUtf8(request(1, QStringLiteral("session.login"), args)));
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString& text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        // upload.begin is sent only after the answer to the sign-in, as it needs the session; ids
        // 1 and 2 tell the two answers apart.
        if (o.value(QLatin1String("re")).toInt() == 1) {
            QJsonObject args;
            args.insert(QLatin1String("board_id"), boardId);
            args.insert(QLatin1String("kind"), QStringLiteral("document"));
            args.insert(QLatin1String("name"), QStringLiteral("big.bin"));
            args.insert(QLatin1String("size"), double(size));
            socket.sendTextMessage(QString::fromUtf8(request(2, QStringLiteral("upload.begin"), args)));
        } else if (o.value(QLatin1String("re")).toInt() == 2) {
            path = o.value(QLatin1String("result")).toObject().value(QLatin1String("path")).toString();
            loop.quit();
        }
    });
    // Without an answer in 20 seconds the loop ends and the path returned is empty.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    loop.exec();
    return path;
}

// The medians of both sides and of the windows' ratios.
void print(const char* what, const std::vector<double>& ours, const std::vector<double>& floor, const char* unit)
{
    // Each ratio pairs windows of the same index, which lie close in time. The median ratio can
    // differ from the ratio of the medians: 10, 20, 60 against 10, 40, 30 give ratios 1, 0.5 and
    // 2, so 1.00, while the medians give 20 / 30.
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(ours.size(), floor.size()); ++i)
        ratios.push_back(floor[i] > 0 ? ours[i] / floor[i] : 0.0);
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-46s %10.1f %-6s floor %10.1f   ratio %.2f (windows %.2f-%.2f)\n", what, median(ours), unit, median(floor),
                median(ratios), sorted.empty() ? 0.0 : sorted.front(), sorted.empty() ? 0.0 : sorted.back());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the service so that the folder outlives it.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("service")));
    ServiceProcess service(dir.filePath(QStringLiteral("service")));
    if (!service.start())
        return 1;
    DriverClient driver;
    driver.connectTo(service.port());
    QStringList steady;
    for (int i = 0; i < kSteadyClients; ++i)
        steady.append(QStringLiteral("steady%1@example.test").arg(i));
    const QStringList others = {QStringLiteral("signer@example.test"), QStringLiteral("uploader@example.test")};
    QString uploader;
    for (const QString& email : steady + others) {
        QJsonObject a;
        a.insert(QLatin1String("email"), email);
        a.insert(QLatin1String("password"), kPassword);
        // Overwritten for each account, so it ends as the id of the last one. The uploader must
        // therefore stay last in `others`: the cap and the board below are made for this id.
        uploader = driver.result(QStringLiteral("driver.createAccount"), a).value(QLatin1String("user_id")).toString();
    }
    QJsonObject cap;
    cap.insert(QLatin1String("user_id"), uploader);
    // The cap is 2 GiB, so the 1 GiB body fits under it.
    cap.insert(QLatin1String("client_max_body_size"), double(2048 * kMiB));
    driver.call(QStringLiteral("driver.setCap"), cap);
    QJsonObject binder;
    binder.insert(QLatin1String("user_id"), uploader);
    binder.insert(QLatin1String("name"), QStringLiteral("Bench"));
    const QString boardId = driver.result(QStringLiteral("driver.createBoard"), binder).value(QLatin1String("board_id")).toString();

    const qint64 size = 1024 * kMiB;
    const QString file = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        QByteArray block(int(4 * kMiB), Qt::Uninitialized);
        // The fixed seed gives the same bytes in every run. The 4 MiB block is written 256 times
        // to make 1 GiB.
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        for (qint64 left = size; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    const QString received = dir.filePath(QStringLiteral("received"));
    QDir().mkpath(received);

    // Missing, zero, negative or non-numeric arguments all give one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    std::printf("%d steady clients, %d requests under way each; %d windows of %d ms taken in turn\n", kSteadyClients, kWindow,
                kWindows, kWindowMs);
    for (int round = 0; round < rounds; ++round) {
        std::printf("-- round %d\n", round + 1);
        std::vector<double> floorRates, alone, withSignIns, signIns;
        std::vector<double> aloneAround, beside, uploadAlone, receiver, uploadBeside, floorAround, floorBeside;
        {
            // The children are declared before the crowds, so the crowds end first and their
            // server is still there while they do.
            Child ws({QStringLiteral("ws")});
            Child plain({QStringLiteral("receiver"), received});
            QStringList anonymous;
            for (int i = 0; i < kSteadyClients; ++i)
                anonymous.append(QString());
            Crowd floorCrowd(ws.port, anonymous, false);
            // Each crowd is paused as soon as it is made, so it does not load the machine while
            // others are measured.
            floorCrowd.pause();
            Crowd crowd(service.port(), steady, false);
            crowd.pause();
            Crowd signer(service.port(), {others.at(0)}, true);
            signer.pause();
            for (int w = 0; w < kWindows; ++w) {
                floorRates.push_back(windowOf(floorCrowd, {&crowd, &signer}));
                alone.push_back(windowOf(crowd, {&floorCrowd, &signer}));
                // Resumed before the window and left out of its waiting list, so sign-ins go on
                // while the steady clients are counted.
                signer.resume();
                const qint64 before = signer.count.load();
                QElapsedTimer t;
                t.start();
                withSignIns.push_back(windowOf(crowd, {&floorCrowd}));
                // The signer's span includes the settling time, about 1050 ms in all, so it is
                // divided by its own clock and not by kWindowMs.
                signIns.push_back((signer.count.load() - before) * 1000.0 / std::max<qint64>(1, t.elapsed()));
                signer.pause();
            }
            signer.pause();
            // The machine's own share: the minimal server beside an upload to
            // the plain receiver, against itself just before and just after.
            for (int w = 0; w < 2; ++w) {
                const double before = windowOf(floorCrowd, {&crowd});
                std::atomic_bool uploading{true};
                // rate() blocks this thread, so the upload needs another. The flag falls even when
                // post() fails, or rate() would never return.
                std::thread upload([&] {
                    post(plain.port, QStringLiteral("/upload"), file);
                    uploading = false;
                });
                floorBeside.push_back(floorCrowd.rate(0, [&] { return uploading.load(); }));
                upload.join();
                // The mean of the windows on both sides evens out a steady drift: 1000 before and
                // 1100 after give 1050 to compare with.
                floorAround.push_back((before + windowOf(floorCrowd, {&crowd})) / 2);
            }
            floorCrowd.pause();
            // The upload against the same clients just before and just after it.
            for (int w = 0; w < 2; ++w) {
                // No crowd needs pausing here, as the other two were paused above.
                const double before = windowOf(crowd, {});
                // Fetched before the thread starts, so signing in and asking for the path are not
                // part of the upload's time.
                const QString path = uploadPath(service.port(), boardId, size);
                std::atomic_bool uploading{true};
                double took = -1;
                std::thread upload([&] {
                    took = post(service.port(), path, file);
                    uploading = false;
                });
                beside.push_back(crowd.rate(0, [&] { return uploading.load(); }));
                upload.join();
                // `took` is written by the upload thread, so it may be read only after the join.
                uploadBeside.push_back(took);
                aloneAround.push_back((before + windowOf(crowd, {})) / 2);
            }
            crowd.pause();
            QThread::msleep(kSettleMs);
        }
        {
            // A new receiver, started after the crowds are gone, so these uploads run with no
            // clients beside them. The two sides take turns, as the windows do.
            Child floor({QStringLiteral("receiver"), received});
            for (int w = 0; w < 3; ++w) {
                receiver.push_back(post(floor.port, QStringLiteral("/upload"), file));
                uploadAlone.push_back(post(service.port(), uploadPath(service.port(), boardId, size), file));
            }
        }
        // Three receiver times stand against two uploads beside clients; the third is dropped so
        // that the medians cover the same number of runs.
        std::vector<double> receiverBeside(receiver.begin(), receiver.begin() + long(uploadBeside.size()));
        print("requests/s, service vs minimal WebSocket server", alone, floorRates, "req/s");
        print("requests/s beside sign-ins vs alone", withSignIns, alone, "req/s");
        std::printf("%-46s %10.1f /s\n", "  sign-ins completed meanwhile", median(signIns));
        print("requests/s beside a 1 GiB upload vs alone", beside, aloneAround, "req/s");
        print("  minimal server beside a plain receiver's", floorBeside, floorAround, "req/s");
        // These two lines are in seconds, so a ratio above 1 means slower; for the rates above it
        // means faster.
        print("1 GiB upload alone vs plain receiver", uploadAlone, receiver, "s");
        print("1 GiB upload beside clients vs plain receiver", uploadBeside, receiverBeside, "s");
    }
    return 0;
}
