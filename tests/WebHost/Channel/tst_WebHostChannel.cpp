// The socket between the program and its web host: the framing of the
// messages, a peer that sends what is not a message, and the program's client
// against a scripted host (this test's own program started as the host): a
// host that says idle before it has read the last request is kept, one that
// says it after is let go, and one that dies is noticed, its meet ended and
// its downloads no longer counted. A quiet host that answers is kept however
// long it is quiet, and so is one whose program was busy past the limit, or
// sat in a modal window opened from one of the host's messages; a host that
// dies while that window is up is let go once it closes. Each minimise is
// told once, in turn.
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "WebHost/PZWebHostChannel.h"
#include "WebHost/PZWebHostClient.h"
#include "WebHost/Protocol/PZWebHostMessage.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QtEndian>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/socket.h>
#include <unistd.h>

using PZWebHostMessage::Take;
using namespace PZWebHostProtocol;

namespace {

struct MeetReports : PZWebContentManagerDelegate {
    int entered = 0;
    int left = 0;
    int told = 0;
    QList<PZWebClient::Window> lostWindows;
    QStringList lostDownloads;
    void webContentManagerDidEnterMeet(PZWebContentManager*) override { ++entered; }
    void webContentManagerDidLeaveMeet(PZWebContentManager*) override { ++left; }
    void webContentManagerDidDidBecomeKey(PZWebContentManager*) override {}
    void webContentManagerDidLoseWindows(PZWebContentManager*, const QList<PZWebClient::Window>& windows,
                                         const QStringList& downloads) override
    {
        ++told;
        lostWindows = windows;
        lostDownloads = downloads;
    }
};

// Runs `during` inside a loop of its own for `ms`, as a modal window opened
// from the web windows' Record Screen would.
struct ModalActions : PZWebContentWindowControllerActionsDelegate {
    int ms = 0;
    std::function<void()> during;
    int opened = 0;
    int closed = 0;
    void webContentWindowControllerClipFullScreen(PZWebContentWindowController*) override {}
    void webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*) override {}
    void webContentWindowControllerRecordScreen(PZWebContentWindowController*) override
    {
        ++opened;
        QEventLoop modal;
        QTimer::singleShot(ms, &modal, &QEventLoop::quit);
        if (during)
            QTimer::singleShot(0, &modal, during);
        modal.exec();
        ++closed;
    }
    void webContentWindowControllerUploadFile(PZWebContentWindowController*) override {}
};

const QString kLostTitle = QStringLiteral("Design review \u2014 Ravelo");
const QString kLostDownload = QStringLiteral("slow.bin");

QByteArray lengthOnly(quint32 length)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, frame.data());
    return frame;
}

// The scripted host: answers each request as the test needs it.
int runScriptedHost()
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PZWebHostChannel channel(PZWebHostClient::kHostDescriptor);
    quint64 read = 0;
    QObject::connect(&channel, &PZWebHostChannel::closed, &app, [] { ::_exit(4); });
    auto send = [&channel](const ToProgram& message) { channel.send(encode(message)); };
    QObject::connect(&channel, &PZWebHostChannel::messageReceived, &app, [&](const QByteArray& body) {
        const std::optional<ToHost> m = decodeToHost(body);
        if (!m)
            ::_exit(6);
        if (std::holds_alternative<Ping>(*m)) {
            send(Pong{});
            return;
        }
        ++read;
        if (std::holds_alternative<OpenTimeline>(*m)) {
            // Idle as if said before this request was read: the program keeps the host.
            send(Idle{read - 1});
            send(State{true, false});
        } else if (std::holds_alternative<CloseAllWindow>(*m)) {
            send(State{false, false});
            send(Idle{read});
        } else if (std::holds_alternative<StartMeet>(*m)) {
            send(DidEnterMeet{});
            send(State{true, true});
            channel.flush(5000);
            ::_exit(3);
        } else if (std::holds_alternative<ShowContentWindow>(*m)) {
            send(State{true, false});
            send(Downloads{2, {}});
        } else if (std::holds_alternative<ShowAndOrderFrontWindow>(*m)) {
            // What no host would say is taken for none.
            send(Downloads{-5, {}});
        } else if (const auto* open = std::get_if<OpenBoard>(&*m)) {
            // A window and a download, then the host breaks as asked.
            send(Windows{{{kLostTitle, open->boardId, false}, {QString(), QString(), true}}});
            send(Downloads{1, {kLostDownload}});
            channel.flush(5000);
            const QString how = open->boardId;
            if (how == "garbage" || how == "nonsense") {
                // What is no frame, or a frame that holds no message; the host lives on.
                const QByteArray junk = how == "garbage" ? lengthOnly(PZWebHostMessage::kMaxFrameBytes + 7) + "junk"
                                                         : PZWebHostMessage::frame(QByteArray("\xff\xffnot a message", 15));
                if (::write(PZWebHostClient::kHostDescriptor, junk.constData(), size_t(junk.size())) != junk.size())
                    ::_exit(5);
            } else if (how == "record") {
                // A window's Record Screen; then quiet, answering pings.
                send(RecordScreen{});
            } else if (how == "hang") {
                // Reads nothing and answers nothing again.
                for (;;)
                    ::pause();
            } else {
                ::kill(::getpid(), SIGSEGV);
            }
        } else if (std::holds_alternative<MinimizeAllWindow>(*m)) {
            send(WindowsMinimized{});
        } else if (std::holds_alternative<Quit>(*m)) {
            app.quit();
        }
    });
    return app.exec();
}

}  // namespace

class tst_WebHostChannel : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void brokenPeerClosesTheChannel();
    void hostIsLetGoOnlyOnceItHasReadEverything();
    void hostThatDiesIsNoticed();
    void downloadsCountUntilTheHostDies();
    void brokenHostIsEndedAndTold_data();
    void brokenHostIsEndedAndTold();
    void quietHostIsKeptPastTheLimit();
    void busyProgramKeepsItsHost();
    void modalWindowFromAMessageKeepsTheHost();
    void hostThatDiesUnderAModalWindowIsLetGo();
    void eachMinimizeIsToldOnce();
};

void tst_WebHostChannel::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("takes");
    const QByteArray one = PZWebHostMessage::frame(encode(ToHost(OpenBoard{QStringLiteral("b-1")})));
    const QByteArray two = PZWebHostMessage::frame(encode(ToProgram(State{true, false})));
    const int message = int(Take::Message), more = int(Take::NeedMore), broken = int(Take::Broken);
    QTest::newRow("one whole") << one << QList<int>{message, more};
    QTest::newRow("two in one read") << one + two << QList<int>{message, message, more};
    QTest::newRow("length cut") << one.left(3) << QList<int>{more};
    QTest::newRow("body cut") << one.left(one.size() - 1) << QList<int>{more};
    QTest::newRow("whole then cut") << one + two.left(6) << QList<int>{message, more};
    QTest::newRow("too long") << lengthOnly(PZWebHostMessage::kMaxFrameBytes + 1) << QList<int>{broken};
    QTest::newRow("empty body") << lengthOnly(0) << QList<int>{broken};
}

void tst_WebHostChannel::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, takes);
    QList<int> got;
    QByteArray body;
    for (int i = 0; i < takes.size(); ++i)
        got << int(PZWebHostMessage::take(bytes, &body));
    QCOMPARE(got, takes);
    QByteArray whole = PZWebHostMessage::frame(encode(ToHost(OpenToDo{QStringLiteral("b-2"), 42})));
    QCOMPARE(PZWebHostMessage::take(whole, &body), Take::Message);
    QCOMPARE(decodeToHost(body), std::optional<ToHost>(OpenToDo{QStringLiteral("b-2"), 42}));
    QVERIFY(whole.isEmpty());
}

void tst_WebHostChannel::brokenPeerClosesTheChannel()
{
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    PZWebHostChannel channel(ends[0]);
    QSignalSpy received(&channel, &PZWebHostChannel::messageReceived);
    QSignalSpy closed(&channel, &PZWebHostChannel::closed);
    const QByteArray good = PZWebHostMessage::frame(encode(ToProgram(DidBecomeKey{})));
    QCOMPARE(::write(ends[1], good.constData(), size_t(good.size())), ssize_t(good.size()));
    const QByteArray bad = lengthOnly(PZWebHostMessage::kMaxFrameBytes + 1);
    QCOMPARE(::write(ends[1], bad.constData(), size_t(bad.size())), ssize_t(bad.size()));
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QCOMPARE(received.count(), 1);
    QVERIFY(!channel.isOpen());
    ::close(ends[1]);
}

void tst_WebHostChannel::hostIsLetGoOnlyOnceItHasReadEverything()
{
    NotificationCenter center;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    QVERIFY(!client.hasWindows());
    client.openTimeline();
    QVERIFY(client.hostProcessId() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    // The early idle was not taken: the host and its window stay.
    QCOMPARE(ended.count(), 0);
    QVERIFY(client.hasWindows());
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(ended.first().value(0).toBool(), true);
    QVERIFY(!client.hasWindows());
    QVERIFY(!client.isOpened());
    QCOMPARE(client.hostProcessId(), 0);
}

void tst_WebHostChannel::hostThatDiesIsNoticed()
{
    NotificationCenter center;
    MeetReports reports;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    client.setDelegate(&reports);
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    client.startMeet();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(ended.first().value(0).toBool(), false);
    QCOMPARE(reports.entered, 1);
    // The meet went with the host.
    QCOMPARE(reports.left, 1);
    QVERIFY(!client.isBingInMeet());
    // The next request starts a new host.
    client.openTimeline();
    QVERIFY(client.hostProcessId() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
}

void tst_WebHostChannel::downloadsCountUntilTheHostDies()
{
    NotificationCenter center;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    QCOMPARE(client.runningDownloads(), 0);
    client.showContentWindow();
    QTRY_COMPARE_WITH_TIMEOUT(client.runningDownloads(), 2, 20000);
    client.showAndOrderFrontWindow();
    QTRY_COMPARE_WITH_TIMEOUT(client.runningDownloads(), 0, 20000);
    client.showContentWindow();
    QTRY_COMPARE_WITH_TIMEOUT(client.runningDownloads(), 2, 20000);
    // A host that dies takes its downloads with it.
    client.startMeet();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(client.runningDownloads(), 0);
}

void tst_WebHostChannel::brokenHostIsEndedAndTold_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("crashes") << QStringLiteral("b-crash");
    QTest::newRow("sends garbage") << QStringLiteral("garbage");
    QTest::newRow("sends a frame that is no message") << QStringLiteral("nonsense");
    QTest::newRow("hangs") << QStringLiteral("hang");
}

void tst_WebHostChannel::brokenHostIsEndedAndTold()
{
    QFETCH(QString, how);
    // The part folders a download of the host left, and one that is no folder of ours.
    const QDir downloads(Paths::downloadsFolder());
    QVERIFY(downloads.mkpath(".ravelo-download-left"));
    QFile part(downloads.filePath(".ravelo-download-left/slow.bin"));
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("part");
    part.close();
    QTemporaryDir elsewhere;
    QVERIFY(QFile(elsewhere.filePath("kept")).open(QIODevice::WriteOnly));
    QFile::remove(downloads.filePath(".ravelo-download-link"));
    QVERIFY(QFile::link(elsewhere.path(), downloads.filePath(".ravelo-download-link")));

    NotificationCenter center;
    MeetReports reports;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    client.setAnswerTimeout(1500);
    client.setDelegate(&reports);
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    client.openBoard(how);
    const qint64 pid = client.hostProcessId();
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(ended.first().value(0).toBool(), false);
    // Whatever it did, the host is gone: nothing of it writes on.
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    // The user is told which windows and downloads went.
    QCOMPARE(reports.told, 1);
    QCOMPARE(reports.lostWindows.size(), 2);
    QCOMPARE(reports.lostWindows.at(0).title, kLostTitle);
    QCOMPARE(reports.lostWindows.at(0).boardId, how);
    QVERIFY(reports.lostWindows.at(1).inMeet);
    QCOMPARE(reports.lostDownloads, QStringList{kLostDownload});
    QVERIFY(!client.hasWindows());
    QVERIFY(client.windows().isEmpty());
    QCOMPARE(client.runningDownloads(), 0);
    // Its part folders are gone; a link is not followed.
    QVERIFY(!downloads.exists(".ravelo-download-left"));
    QVERIFY(QFile::exists(elsewhere.filePath("kept")));
    QFile::remove(downloads.filePath(".ravelo-download-link"));
    // The next request starts a new host.
    client.openTimeline();
    QVERIFY(client.hostProcessId() > 0);
    QVERIFY(client.hostProcessId() != pid);
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    QCOMPARE(ended.at(1).value(0).toBool(), true);
    // A host that ends with its windows closed loses nothing.
    QCOMPARE(reports.told, 1);
}

void tst_WebHostChannel::quietHostIsKeptPastTheLimit()
{
    NotificationCenter center;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    client.setAnswerTimeout(1000);
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    client.openTimeline();
    const qint64 pid = client.hostProcessId();
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    // It says nothing of its own, only answers, for six times the limit.
    QTest::qWait(6000);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(client.hostProcessId(), pid);
    QVERIFY(client.hasWindows());
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(ended.first().value(0).toBool(), true);
}

void tst_WebHostChannel::busyProgramKeepsItsHost()
{
    NotificationCenter center;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    client.setAnswerTimeout(1000);
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    client.openTimeline();
    const qint64 pid = client.hostProcessId();
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    for (int i = 0; i < 3; ++i) {
        // The program's own thread held three times the limit (a long copy);
        // the host, which went on answering, is not to blame.
        QTest::qWait(700);
        ::usleep(3000 * 1000);
        QTest::qWait(300);
    }
    QTest::qWait(1500);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(client.hostProcessId(), pid);
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(ended.first().value(0).toBool(), true);
}

void tst_WebHostChannel::modalWindowFromAMessageKeepsTheHost()
{
    NotificationCenter center;
    ModalActions actions;
    // Left open for five times the limit.
    actions.ms = 5000;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    client.setAnswerTimeout(1000);
    client.setActionsDelegate(&actions);
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    client.openBoard(QStringLiteral("record"));
    const qint64 pid = client.hostProcessId();
    QTRY_COMPARE_WITH_TIMEOUT(actions.closed, 1, 30000);
    QCOMPARE(actions.opened, 1);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(client.hostProcessId(), pid);
    // What the host said before it is known: its window is still there.
    QCOMPARE(client.windows().size(), 2);
    QTest::qWait(1500);
    QCOMPARE(ended.count(), 0);
    QVERIFY(::kill(pid_t(pid), 0) == 0);
}

void tst_WebHostChannel::hostThatDiesUnderAModalWindowIsLetGo()
{
    NotificationCenter center;
    ModalActions actions;
    MeetReports reports;
    actions.ms = 3000;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    client.setAnswerTimeout(1000);
    client.setActionsDelegate(&actions);
    client.setDelegate(&reports);
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    client.openBoard(QStringLiteral("record"));
    const qint64 pid = client.hostProcessId();
    QVERIFY(pid > 0);
    // The host dies while the window is up; the program hears it there.
    actions.during = [pid] { ::kill(pid_t(pid), SIGKILL); };
    QTRY_COMPARE_WITH_TIMEOUT(actions.closed, 1, 30000);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().value(0).toBool(), false);
    QCOMPARE(reports.told, 1);
    QCOMPARE(client.hostProcessId(), 0);
    // The next request starts a new host, which works as the first did.
    client.openTimeline();
    QVERIFY(client.hostProcessId() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    QCOMPARE(ended.at(1).value(0).toBool(), true);
}

void tst_WebHostChannel::eachMinimizeIsToldOnce()
{
    NotificationCenter center;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, {});
    QSignalSpy ended(&client, &PZWebHostClient::hostEnded);
    // No host: told at once, on a later turn.
    int told = 0;
    client.minimizeAllWindow([&told] { ++told; });
    QCOMPARE(told, 0);
    QTRY_COMPARE(told, 1);
    client.openTimeline();
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpened(), 20000);
    // Answered in turn: each is told once, a plain minimise between them
    // takes its own answer, and the wait's bound passing tells nothing more.
    QList<int> order;
    client.minimizeAllWindow([&order] { order << 1; });
    client.minimizeAllWindow();
    client.minimizeAllWindow([&order] { order << 2; });
    QTRY_COMPARE_WITH_TIMEOUT(order, (QList<int>{1, 2}), 20000);
    QTest::qWait(PZWebHostClient::kMinimizedWaitMs + 500);
    QCOMPARE(order, (QList<int>{1, 2}));
    // One asked just before the host goes is told once too.
    client.minimizeAllWindow([&order] { order << 3; });
    client.closeAllWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(order, (QList<int>{1, 2, 3}), 20000);
    QTest::qWait(PZWebHostClient::kMinimizedWaitMs + 500);
    QCOMPARE(order, (QList<int>{1, 2, 3}));
}

int main(int argc, char** argv)
{
    if (argc == 2 && PZWebHostClient::hostArguments() == QStringList{QString::fromLocal8Bit(argv[1])})
        return runScriptedHost();
    // The downloads folder the client clears is the test's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    tst_WebHostChannel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebHostChannel.moc"
