// The application as a process, ended in the middle of a recording by a real
// signal (SIGTERM as the desktop sends it at log-out, SIGKILL as after a
// crash of the session), then started again: what stays of the movie in the
// private folder, what the user is given and told.
#include "MovieProbe.h"
#include "Support/AppProcess.h"
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/RoadScreen.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/ServiceProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>

namespace {
const QString kEmail = QStringLiteral("demo@ravelo.test");
const QString kPassword = QStringLiteral("demo-pass-leftovers");
const QString kAppName = QStringLiteral("Ravelo");
constexpr int kWait = 60000;

QStringList recorderFiles(const QString& folder)
{
    static const QRegularExpression guid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(mov|jpg|png)$"));
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System))
        if (guid.match(name).hasMatch())
            out << name;
    return out;
}
}  // namespace

class tst_RecordingLeftovers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void aSignalMidRecordingThenARestart_data();
    void aSignalMidRecordingThenARestart();
    void aSavedMovieLeavesNothingBehind();

private:
    using Screen = QList<AccessibleNode>;
    static std::function<bool(const AccessibleNode&)> named(const QString& role, const QString& name)
    {
        return [role, name](const AccessibleNode& n) { return n.role == role && n.name == name; };
    }
    bool startApp();
    bool clickWhenShown(const RoadScreen::Match& match, int timeoutMs = kWait);
    // Starts a recording from the hot key and waits until its clock has run `seconds`; the movie's path.
    QString recordFor(int seconds);
    QString videosFolder() const { return m_app->home() + QStringLiteral("/Videos"); }
    QStringList keptMovies() const
    {
        return QDir(videosFolder()).entryList({QStringLiteral("recording *.mov")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<RoadScreen> m_screen;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    std::unique_ptr<AppProcess> m_app;
    DriverClient m_control;
    int m_runs = 0;
};

void tst_RecordingLeftovers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    m_tree = std::make_unique<AccessibleTree>(m_desktop.busAddress());
    QVERIFY2(m_tree->connect(&error), qPrintable(error));
    m_screen = std::make_unique<RoadScreen>(*m_tree, m_driver, kAppName);
    m_notifications = std::make_unique<FakeNotificationServer>(
        QDBusConnection::connectToBus(m_desktop.busAddress(), QStringLiteral("notification-server")));
    QVERIFY(m_notifications->start());
    // The desktop's microphone: a steady tone, the sound server's default.
    for (const QStringList& args : {QStringList{"load-module", "module-sine-source", "source_name=mic", "rate=44100", "frequency=440"},
                                    QStringList{"set-default-source", "mic"}}) {
        QProcess pactl;
        pactl.start("pactl", QStringList{"-s", m_desktop.sound().serverAddress()} + args);
        QVERIFY(pactl.waitForFinished(10000) && pactl.exitCode() == 0);
    }
    m_service = std::make_unique<ServiceProcess>(m_dir.filePath("service"), kPassword);
    QVERIFY(m_service->start());
    QVERIFY(m_control.connectTo(m_service->port()));
}

void tst_RecordingLeftovers::cleanup()
{
    if (m_app)
        m_app->stop();
    m_app.reset();
}

void tst_RecordingLeftovers::cleanupTestCase()
{
    cleanup();
}

bool tst_RecordingLeftovers::startApp()
{
    QProcessEnvironment env = m_app->environment(m_service->baseURL());
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    QFile::remove(m_app->traceFile());
    ++m_runs;
    return m_app->start(env) && !m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty();
}

bool tst_RecordingLeftovers::clickWhenShown(const RoadScreen::Match& match, int timeoutMs)
{
    const Screen nodes
        = m_screen->waitFor([&](const Screen& s) { return !RoadScreen::find(s, match).path.isEmpty(); }, timeoutMs);
    const AccessibleNode node = RoadScreen::find(nodes, match);
    if (node.path.isEmpty())
        return false;
    m_driver.click(node.extents.center());
    return true;
}

QString tst_RecordingLeftovers::recordFor(int seconds)
{
    const auto startRecord = named("push button", "Start Record");
    // The hot key is grabbed a moment after the start; a user presses it again.
    Screen nodes;
    for (int attempt = 0; attempt < 5 && RoadScreen::find(nodes, startRecord).path.isEmpty(); ++attempt) {
        m_driver.key("ctrl+alt+r");
        nodes = m_screen->waitFor([&](const Screen& s) { return !RoadScreen::find(s, startRecord).path.isEmpty(); }, 10000);
    }
    if (!clickWhenShown(startRecord))
        return QString();
    const Screen running = m_screen->waitFor(
        [&](const Screen& s) {
            const AccessibleNode clock = RoadScreen::find(s, [](const AccessibleNode& n) { return n.name == "Duration"; });
            return clock.hasValue && clock.value >= seconds;
        },
        kWait);
    const AccessibleNode clock = RoadScreen::find(running, [](const AccessibleNode& n) { return n.name == "Duration"; });
    if (!clock.hasValue || clock.value < seconds) {
        qWarning("the recording's clock never reached %d s:\n%s", seconds, qPrintable(AccessibleTree::describe(running)));
        return QString();
    }
    const QString trace = m_app->waitForTrace(QStringLiteral("record file path= "));
    const QRegularExpressionMatch path = QRegularExpression(QStringLiteral("record file path= (\\S+\\.mov),")).match(trace);
    return path.hasMatch() ? path.captured(1) : QString();
}

void tst_RecordingLeftovers::aSignalMidRecordingThenARestart_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void tst_RecordingLeftovers::aSignalMidRecordingThenARestart()
{
    QFETCH(int, signal);
    m_app = std::make_unique<AppProcess>(m_dir.filePath(QTest::currentDataTag()), RAVELO_APP_PATH, TRACER_PATH);
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kEmail, kPassword));
    {
        QSettings settings(m_app->home() + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
        settings.setValue("recordScreen", "Ctrl+Alt+R");
    }
    QVERIFY(startApp());
    const QString movie = recordFor(2);
    QVERIFY2(!movie.isEmpty(), "no recording ran");
    const QString folder = QFileInfo(movie).path();
    QVERIFY(QFile::exists(movie));
    const int notices = int(m_notifications->shown().size());

    // The signal, to the process, in the middle of the recording.
    QProcess& process = m_app->process();
    QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
    // The loop runs meanwhile: the desktop's notification server is this process.
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, kWait);

    QString keptPath;
    if (signal == SIGTERM) {
        // Ended through the quit path: the movie is finished and given to the
        // user before the run ends, and the desktop keeps the notice.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorderFiles(folder), QStringList());
        QCOMPARE(keptMovies().size(), 1);
        keptPath = QDir(videosFolder()).filePath(keptMovies().first());
        const MovieProbe probe = MovieProbe::read(keptPath);
        QVERIFY(probe.opened && probe.video.present && probe.audio.present);
        QVERIFY2(probe.video.end >= 1.5, qPrintable(QString::number(probe.video.end)));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_notifications->shown().size()), notices + 1, kWait);
        QVERIFY2(m_notifications->last().body.contains(keptPath), qPrintable(m_notifications->last().body));
    } else {
        // Nothing could be done: the movie stays cut off where it was.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(movie).size() > 0);
        QCOMPARE(keptMovies(), QStringList());
    }

    // The next start.
    m_app->stop();
    QVERIFY(startApp());
    QVERIFY(!m_app->waitForTrace(QStringLiteral("PZAppDelegate::setUpCrashCatcher"), kWait).isEmpty());
    // What the earlier run left in the private folder is gone.
    QCOMPARE(recorderFiles(folder), QStringList());
    if (signal == SIGTERM) {
        // Nothing left to offer: the kept movie stays where it is, and is told about once.
        QCOMPARE(keptMovies(), QStringList{QFileInfo(keptPath).fileName()});
        QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2")).contains(QStringLiteral("recordings kept")));
    } else {
        // A movie cut off by a kill has no index and does not play: it goes,
        // and there is nothing to tell.
        QCOMPARE(keptMovies(), QStringList());
        QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2")).contains(QStringLiteral("recordings kept")));
    }
}

void tst_RecordingLeftovers::aSavedMovieLeavesNothingBehind()
{
    const QString comment = QStringLiteral("Saved, then gone from here");
    m_app = std::make_unique<AppProcess>(m_dir.filePath(QStringLiteral("save")), RAVELO_APP_PATH, TRACER_PATH);
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kEmail, kPassword));
    {
        QSettings settings(m_app->home() + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
        settings.setValue("recordScreen", "Ctrl+Alt+R");
    }
    QVERIFY(startApp());
    const QString movie = recordFor(2);
    QVERIFY2(!movie.isEmpty(), "no recording ran");
    const QString folder = QFileInfo(movie).path();
    const auto stop = [](const AccessibleNode& n) {
        return n.role == "push button" && n.name == "Stop" && n.has(AccessibleNode::Enabled);
    };
    QVERIFY2(clickWhenShown(stop), "no Stop on the toolbar");

    // Into a binder through the save window, as a user saves it.
    auto saveWindow = [](const AccessibleNode& n) { return n.depth == 0 && n.name == "Save to Binder"; };
    Screen nodes = m_screen->waitFor([&](const Screen& s) { return !RoadScreen::find(s, saveWindow).path.isEmpty(); }, kWait);
    QVERIFY2(!RoadScreen::find(nodes, saveWindow).path.isEmpty(), "the recording opened no save-to-binder window");
    QVERIFY(QFile::exists(movie));
    auto inSave = [&](const Screen& s) { return AccessibleTree::inWindow(s, RoadScreen::find(s, saveWindow).window); };
    const AccessibleNode field = RoadScreen::find(inSave(nodes), [](const AccessibleNode& n) { return n.role == "text"; });
    QVERIFY2(!field.path.isEmpty(), "no comment field");
    m_driver.click(field.extents.center());
    m_driver.type(comment);
    nodes = m_screen->waitFor(
        [&](const Screen& s) {
            return !RoadScreen::find(inSave(s), [&](const AccessibleNode& n) { return n.text == comment; }).path.isEmpty();
        },
        10000);
    m_driver.click(RoadScreen::find(inSave(nodes), named("push button", "Continue")).extents.center());
    auto row = [](const AccessibleNode& n) { return n.name == "Design review" && n.extents.isValid(); };
    nodes = m_screen->waitFor([&](const Screen& s) { return !RoadScreen::find(inSave(s), row).path.isEmpty(); }, kWait);
    QVERIFY2(!RoadScreen::find(inSave(nodes), row).path.isEmpty(), "the binder list has no Design review");
    m_driver.click(RoadScreen::find(inSave(nodes), row).extents.center());
    QVERIFY(clickWhenShown(named("push button", "Save")));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue& v : m_control.result("driver.uploads").value("uploads").toArray())
                if (v.toObject().value("comment").toString() == comment)
                    return true;
            return false;
        }(),
        90000);

    // Saved, the movie and the pictures made of it for the upload go, in this run.
    QTRY_COMPARE_WITH_TIMEOUT(recorderFiles(folder), QStringList(), kWait);
    QCOMPARE(keptMovies(), QStringList());
}

QTEST_GUILESS_MAIN(tst_RecordingLeftovers)
#include "tst_RecordingLeftovers.moc"
