// The application as a process, ended in the middle of a recording by a real
// signal (SIGTERM as the desktop sends it at log-out, SIGKILL as after a
// crash of the session), then started again: what stays of the movie in the
// private folder, what the user is given and told. And a movie already on its
// way into a binder when the user quits or signs out: it stays with its upload.
#include "MovieProbe.h"
#include "Support/RoadFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>
#include <signal.h>

namespace {
const QString kPassword = QStringLiteral("demo-pass-leftovers");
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

class tst_RecordingLeftovers : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void aSignalMidRecordingThenARestart_data();
    void aSignalMidRecordingThenARestart();
    void aSavedMovieLeavesNothingBehind();
    void aMovieInAnUploadStaysWithItAtQuitOrSignOut_data();
    void aMovieInAnUploadStaysWithItAtQuitOrSignOut();

private:
    // The program in `folder`, signed in through the SDK, its recording hot key set.
    bool makeSignedInProgram(const QString& folder);
    // Starts (or starts again) the program and waits until it is signed in.
    bool startApp();
    // Starts a recording from the hot key and waits until its clock has run `seconds`; the movie's path.
    QString recordFor(int seconds);
    QString videosFolder() const { return m_app->home() + QStringLiteral("/Videos"); }
    QStringList keptMovies() const
    {
        return QDir(videosFolder()).entryList({QStringLiteral("recording *.mov")}, QDir::Files, QDir::Name);
    }
};

void tst_RecordingLeftovers::initTestCase()
{
    QVERIFY(startDesktop());
    QVERIFY(addMicrophone());
    QVERIFY(startService(kPassword));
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

bool tst_RecordingLeftovers::makeSignedInProgram(const QString& folder)
{
    m_app = std::make_unique<RoadProgram>(m_dir.filePath(folder), RAVELO_APP_PATH, TRACER_PATH);
    if (!m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword))
        return false;
    QSettings settings(m_app->settingsFile(), QSettings::IniFormat);
    settings.setValue("recordScreen", "Ctrl+Alt+R");
    return true;
}

bool tst_RecordingLeftovers::startApp()
{
    // The trace of this run only: the next waits read what it does.
    QFile::remove(m_app->traceFile());
    return m_app->start(m_service->baseURL()) && !m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty();
}

QString tst_RecordingLeftovers::recordFor(int seconds)
{
    const auto startRecord = named("push button", "Start Record");
    // The timeline's web window opens with the signed-in start, from the web
    // host a moment later: a window mapped after the shades lies over them,
    // so the recording starts once it is there, as a user sees it.
    const auto webDocument = [](const AccessibleNode& n) { return n.role == "web document"; };
    if (find(waitForScreen([&](const Screen& s) { return !find(s, webDocument).path.isEmpty(); }, kWait), webDocument)
            .path.isEmpty())
        qWarning("the timeline's web window never showed");
    // The hot key is grabbed a moment after the start; a user presses it again.
    Screen nodes;
    for (int attempt = 0; attempt < 5 && find(nodes, startRecord).path.isEmpty(); ++attempt) {
        m_driver.key("ctrl+alt+r");
        nodes = waitForScreen([&](const Screen& s) { return !find(s, startRecord).path.isEmpty(); }, 10000);
    }
    if (!clickWhenShown(startRecord, kWait))
        return QString();
    const Screen running = waitForScreen(
        [&](const Screen& s) {
            const AccessibleNode clock = find(s, [](const AccessibleNode& n) { return n.name == "Duration"; });
            return clock.hasValue && clock.value >= seconds;
        },
        kWait);
    const AccessibleNode clock = find(running, [](const AccessibleNode& n) { return n.name == "Duration"; });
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
    QVERIFY(makeSignedInProgram(QTest::currentDataTag()));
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
    QVERIFY(makeSignedInProgram(QStringLiteral("save")));
    QVERIFY(startApp());
    const QString movie = recordFor(2);
    QVERIFY2(!movie.isEmpty(), "no recording ran");
    const QString folder = QFileInfo(movie).path();
    const auto stop = [](const AccessibleNode& n) {
        return n.role == "push button" && n.name == "Stop" && n.has(AccessibleNode::Enabled);
    };
    QVERIFY2(clickWhenShown(stop, kWait), "no Stop on the toolbar");

    // Into a binder through the save window, as a user saves it.
    const Screen nodes = waitForScreen([](const Screen& s) { return !find(s, window("Save to Binder")).path.isEmpty(); }, kWait);
    QVERIFY2(!find(nodes, window("Save to Binder")).path.isEmpty(), "the recording opened no save-to-binder window");
    QVERIFY(QFile::exists(movie));
    saveToBinders(comment, {QStringLiteral("Design review")}, kWait);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!uploadsWithComment(comment).isEmpty(), 90000);

    // Saved, the movie and the pictures made of it for the upload go, in this run.
    QTRY_COMPARE_WITH_TIMEOUT(recorderFiles(folder), QStringList(), kWait);
    QCOMPARE(keptMovies(), QStringList());
}

void tst_RecordingLeftovers::aMovieInAnUploadStaysWithItAtQuitOrSignOut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Quit in the menu") << "Quit Ravelo";
    QTest::newRow("sign-out") << "Logout";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

void tst_RecordingLeftovers::aMovieInAnUploadStaysWithItAtQuitOrSignOut()
{
    QFETCH(QString, how);
    const QString comment = QStringLiteral("Still on its way: ") + how;
    // The trace names the movie's path up to its first space.
    QVERIFY(makeSignedInProgram(QStringLiteral("uploading-") + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-')));
    QVERIFY(startApp());
    const QString movie = recordFor(2);
    QVERIFY2(!movie.isEmpty(), "no recording ran");
    const auto stop = [](const AccessibleNode& n) {
        return n.role == "push button" && n.name == "Stop" && n.has(AccessibleNode::Enabled);
    };
    QVERIFY2(clickWhenShown(stop, kWait), "no Stop on the toolbar");
    const Screen nodes = waitForScreen([](const Screen& s) { return !find(s, window("Save to Binder")).path.isEmpty(); }, kWait);
    QVERIFY2(!find(nodes, window("Save to Binder")).path.isEmpty(), "the recording opened no save-to-binder window");

    // The service takes the movie in and holds its answer: the upload is on its way when the user leaves.
    QCOMPARE(m_control.call(QStringLiteral("driver.armUploadFault"), {{"code", 0}, {"pause_ms", 0}, {"hold_answer", true}})
                 .value(QStringLiteral("code"))
                 .toInt(-1),
             0);
    saveToBinders(comment, {QStringLiteral("Design review")}, kWait);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(m_control.result(QStringLiteral("driver.uploads")).value(QStringLiteral("active")).toInt() > 0, kWait);
    QVERIFY(QFile::exists(movie));
    // The save window has slid away and handed the movie over.
    QTRY_VERIFY_WITH_TIMEOUT(find(screen(), window("Save to Binder")).path.isEmpty(), kWait);

    QProcess& process = m_app->process();
    if (how == QLatin1String("SIGTERM")) {
        QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
    } else {
        const Screen popover = openPopover();
        QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
        m_driver.click(find(popover, named("button menu", QStringLiteral("\u2699"))).extents.center());
        QVERIFY2(clickWhenShown(named("menu item", how)), qPrintable("no " + how + " in the options menu"));
        // Asked first, as an upload runs; the user goes on.
        const QString answer = how == QLatin1String("Logout") ? QStringLiteral("Logout") : QStringLiteral("Quit");
        QVERIFY2(clickWhenShown(named("push button", answer), kWait), qPrintable("no " + answer + " in the question"));
    }
    if (how == QLatin1String("Logout")) {
        // The sign-in window comes once the account's windows and the recorder are closed.
        QVERIFY2(!signInWindow().isEmpty(), "no sign-in window after the sign-out");
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, kWait);
    }
    // Handed to the upload, the movie stays with it, not put in the videos folder as one the user never let go.
    QCOMPARE(keptMovies(), QStringList());
    QVERIFY(QFile::exists(movie));
    QVERIFY(!m_app->waitForTrace(QStringLiteral("PZRecordScreenControllerEx::cleanup")).contains(QStringLiteral("recordings kept")));
    if (how == QLatin1String("Logout"))
        return;

    // The next start finds it with its upload and gives it to the user, told once where.
    m_app->stop();
    QVERIFY(startApp());
    QVERIFY(!m_app->waitForTrace(QStringLiteral("PZAppDelegate::setUpCrashCatcher"), kWait).isEmpty());
    QVERIFY(!QFile::exists(movie));
    QCOMPARE(keptMovies().size(), 1);
    const QString keptPath = QDir(videosFolder()).filePath(keptMovies().first());
    QVERIFY(MovieProbe::read(keptPath).opened);
    const auto told = [&](const AccessibleNode& n) { return n.shownText().contains(keptPath); };
    QVERIFY2(!find(waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); }, kWait), told).path.isEmpty(),
             "the user was not told where the movie went");
}

QTEST_GUILESS_MAIN(tst_RecordingLeftovers)
#include "tst_RecordingLeftovers.moc"
