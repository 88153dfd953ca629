// The web windows in their own process on a desktop as many users run it
// (openbox: frames and minimises windows, composites nothing), through the
// real program and the real local service: a modal alert opened from a web
// window's toolbar (Record Screen with no microphone) left open past the hang
// limit keeps the web windows, and closes without harm; a program stopped for
// a while keeps them too; "Hide Ravelo" hides them with the rest; and the
// screen a clip starts from no longer shows the web window it was asked from.
// Each test starts a program of its own, signed in, its timeline drawn in the
// web host.
#include "PageInspector.h"
#include "Support/AppProcess.h"
#include "Support/PrivateHome.h"
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/RoadScreen.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/ServiceProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

namespace {

const QString kDemoEmail = QStringLiteral("demo@ravelo.test");
const QString kDemoPassword = QStringLiteral("demo-pass-for-tests");
const QString kAppName = QStringLiteral("Ravelo");
const QString kNoMicrophone = QStringLiteral("There is no microphone to record from. Connect one and try again.");
const QString kHostEnded = QStringLiteral("the web host ended without its windows closing");
// How long the program waits for an answer before it takes the host for hung.
constexpr int kHangLimitMs = 20000;

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
}

// Pixels of the page's colour (magenta), however dimmed a shade paints them.
int pagePixels(const QImage& picture)
{
    int count = 0;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (r >= 40 && b >= 40 && std::abs(r - b) <= r / 5 + 8 && g * 3 < std::min(r, b))
                ++count;
        }
    }
    return count;
}

}  // namespace

class tst_WebHostWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void modalAlertFromTheToolbarKeepsTheWebWindows();
    void stoppedProgramKeepsItsWebWindows();
    void hideHidesTheWebWindows();
    void clipFromTheToolbarLeavesTheWebWindowOut();

private:
    using Screen = QList<AccessibleNode>;
    static AccessibleNode find(const Screen& nodes, const RoadScreen::Match& match) { return RoadScreen::find(nodes, match); }
    static bool isWebDocument(const AccessibleNode& n) { return n.role == QLatin1String("web document"); }
    // The push button `name` in the web window's toolbar, once shown.
    AccessibleNode toolbarButton(const QString& name);
    QString traceText() const;
    // The web host's windows mapped on the screen.
    int shownHostWindows();
    // Asks the window manager to bring each shown window of the program up.
    void activateProgramWindows();
    // The host lives, nothing said it ended, and its timeline still answers.
    void webWindowsStillOpen();

    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    QProcess m_windowManager;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<RoadScreen> m_screen;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<AppProcess> m_app;
    qint64 m_hostPid = 0;
    quint16 m_inspectorPort = 0;
    std::unique_ptr<PageInspector> m_page;
};

void tst_WebHostWindows::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    // A window manager that composites nothing: a copy of the screen holds
    // whatever is mapped when it is taken.
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(m_windowManager.waitForStarted(), "openbox could not be started");
    auto managed = [] {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
    };
    QVERIFY2(QTest::qWaitFor(managed, 30000), "openbox does not manage the screen");
    m_tree = std::make_unique<AccessibleTree>(m_desktop.busAddress());
    QVERIFY2(m_tree->connect(&error), qPrintable(error));
    m_screen = std::make_unique<RoadScreen>(*m_tree, m_driver, kAppName);
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service", kDemoPassword);
    QVERIFY(m_service->start());
}

void tst_WebHostWindows::cleanupTestCase()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000))
            m_windowManager.kill();
        m_windowManager.waitForFinished(1000);
    }
}

void tst_WebHostWindows::init()
{
    m_app = std::make_unique<AppProcess>(m_dir.path() + "/app-" + QTest::currentTestFunction(), RAVELO_APP_PATH, TRACER_PATH);
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kDemoPassword));
    // The agent's set-up window would stand over the web window; these tests are about the web windows.
    QSettings(privateDefaultsFile(m_app->home()), QSettings::IniFormat).setValue(QStringLiteral("DisableAgent"), true);
    QProcessEnvironment env = m_app->environment(m_service->baseURL());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // A computer without a sound server has no microphone.
    env.insert("PULSE_SERVER", "unix:" + m_dir.path() + "/no-sound-server");
    m_inspectorPort = freePort();
    QVERIFY(m_inspectorPort != 0);
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS",
               QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(m_inspectorPort));
    QVERIFY(m_app->start(env));
    const QString started = m_app->waitForTrace("the web host started", 30000);
    QVERIFY2(!started.isEmpty(), "the program started no web host");
    m_hostPid = QRegularExpression(QStringLiteral("the web host started: pid (\\d+)")).match(started).captured(1).toLongLong();
    QVERIFY(m_hostPid > 0);
    m_page = std::make_unique<PageInspector>(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->attach("#/timeline?"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("timeline"), 30000);
}

void tst_WebHostWindows::cleanup()
{
    m_page.reset();
    if (m_app && m_app->process().processId() > 0)
        ::kill(pid_t(m_app->process().processId()), SIGCONT);
    if (m_app)
        m_app->stop();
    m_app.reset();
    if (m_hostPid > 0)
        QVERIFY2(QTest::qWaitFor([this] { return !isRunning(m_hostPid); }, 30000), "the web host outlived its program");
    m_hostPid = 0;
}

QString tst_WebHostWindows::traceText() const
{
    QFile file(m_app->traceFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

AccessibleNode tst_WebHostWindows::toolbarButton(const QString& name)
{
    auto button = [&name](const Screen& s) {
        const AccessibleNode web = find(s, isWebDocument);
        if (web.path.isEmpty())
            return AccessibleNode();
        return find(AccessibleTree::inWindow(s, web.window), [&name](const AccessibleNode& n) {
            return n.role == "push button" && n.name == name && n.isShowing() && n.extents.isValid();
        });
    };
    const Screen nodes = m_screen->waitFor([&](const Screen& s) { return !button(s).path.isEmpty(); }, 60000);
    const AccessibleNode found = button(nodes);
    if (found.path.isEmpty())
        qWarning("no %s in the web window:\n%s", qPrintable(name), qPrintable(AccessibleTree::describe(nodes)));
    return found;
}

int tst_WebHostWindows::shownHostWindows()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(m_hostPid)});
    if (!search.waitForFinished(10000))
        return -1;
    int shown = 0;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n'))
        shown += !line.trimmed().isEmpty();
    return shown;
}

void tst_WebHostWindows::activateProgramWindows()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(m_app->process().processId())});
    if (!search.waitForFinished(10000))
        return;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // A window the manager does not manage (the tray icon) is refused; that is all.
        QProcess activate;
        activate.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::fromLatin1(line.trimmed())});
        activate.waitForFinished(10000);
    }
}

void tst_WebHostWindows::webWindowsStillOpen()
{
    QVERIFY2(isRunning(m_hostPid), "the web host was ended");
    QVERIFY2(!traceText().contains(kHostEnded), "the program took its healthy web host for hung");
    QVERIFY(m_app->process().state() == QProcess::Running);
    PageInspector page(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(page.attach("#/timeline?"), 30000);
    QCOMPARE(page.text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("timeline"));
}

void tst_WebHostWindows::modalAlertFromTheToolbarKeepsTheWebWindows()
{
    const AccessibleNode record = toolbarButton(QStringLiteral("Record Screen"));
    QVERIFY(!record.path.isEmpty());
    m_driver.click(record.extents.center());
    auto alertText = [](const AccessibleNode& n) { return n.shownText() == kNoMicrophone; };
    Screen nodes = m_screen->waitFor([&](const Screen& s) { return !find(s, alertText).path.isEmpty(); });
    const AccessibleNode said = find(nodes, alertText);
    QVERIFY2(!said.path.isEmpty(), qPrintable("no alert for the missing microphone:\n" + AccessibleTree::describe(nodes)));
    // The user leaves it open past the hang limit.
    QTest::qWait(kHangLimitMs + 6000);
    webWindowsStillOpen();
    if (QTest::currentTestFailed())
        return;
    // Then closes it: the program goes on, its web windows too. The web
    // windows came back over it (the window manager stacks the host's windows
    // as it likes): the user brings the program's windows up first.
    activateProgramWindows();
    const Screen alert = AccessibleTree::inWindow(m_screen->snapshot(), said.window);
    const AccessibleNode ok = find(alert, [](const AccessibleNode& n) { return n.role == "push button" && n.name == "OK"; });
    QVERIFY2(!ok.path.isEmpty(), qPrintable("the alert has no OK:\n" + AccessibleTree::describe(alert)));
    m_driver.click(ok.extents.center());
    nodes = m_screen->waitFor([&](const Screen& s) { return find(s, alertText).path.isEmpty(); });
    QVERIFY2(find(nodes, alertText).path.isEmpty(), "the alert stayed");
    QTest::qWait(3000);
    webWindowsStillOpen();
}

void tst_WebHostWindows::stoppedProgramKeepsItsWebWindows()
{
    const pid_t program = pid_t(m_app->process().processId());
    // Stopped (a debugger, a suspended terminal) for most of the hang limit,
    // then for longer than the limit itself: the host, which went on
    // answering, is not to blame for either.
    for (const int stoppedMs : {15000, kHangLimitMs + 10000}) {
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::kill(program, SIGSTOP), 0);
        QTest::qWait(stoppedMs);
        QCOMPARE(::kill(program, SIGCONT), 0);
        // Woken, the program looks at its host again before anything else.
        QTest::qWait(7000);
        webWindowsStillOpen();
    }
}

void tst_WebHostWindows::hideHidesTheWebWindows()
{
    QTRY_VERIFY_WITH_TIMEOUT(shownHostWindows() > 0, 30000);
    // In the status item's menu (its middle click).
    m_driver.click(m_screen->trayIcon(m_desktop.trayArea()).center(), 2);
    QVERIFY2(m_screen->clickWhenShown([](const AccessibleNode& n) { return n.role == "menu item" && n.name == "Hide Ravelo"; }),
             "no Hide Ravelo in the status item's menu");
    QTRY_COMPARE_WITH_TIMEOUT(shownHostWindows(), 0, 30000);
    // Hidden, not closed.
    QVERIFY(isRunning(m_hostPid));
    QVERIFY(!traceText().contains("the web host ends with its last window"));
}

void tst_WebHostWindows::clipFromTheToolbarLeavesTheWebWindowOut()
{
    // The page in one colour a shade's picture would still show, dimmed.
    QVERIFY(m_page->evaluate("(function () { document.body.innerHTML = ''; document.documentElement.style.background = '#ff00ff';"
                             " document.body.style.background = '#ff00ff'; document.body.style.minHeight = '100vh'; return true; })()")
                .toBool());
    QTRY_VERIFY_WITH_TIMEOUT(pagePixels(m_driver.grab()) > 20000, 30000);
    const AccessibleNode clip = toolbarButton(QStringLiteral("Clip Screen"));
    QVERIFY(!clip.path.isEmpty());
    m_driver.click(clip.extents.center());
    auto areaButton = [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Clip Screen Area"; };
    const Screen nodes = m_screen->waitFor([&](const Screen& s) { return !find(s, areaButton).path.isEmpty(); });
    QVERIFY2(!find(nodes, areaButton).path.isEmpty(), qPrintable("the clip showed no toolbar:\n" + AccessibleTree::describe(nodes)));
    // The shade shows the screen as it was taken: what lay under the web window.
    const QImage shaded = m_driver.grab();
    QVERIFY(!shaded.isNull());
    const int left = pagePixels(shaded);
    if (left > 200)
        shaded.save(m_dir.path() + "/shaded.png");
    QVERIFY2(left <= 200, qPrintable(QStringLiteral("the clip's screen shows the web window (%1 pixels of it)").arg(left)));
    m_driver.key(QStringLiteral("Escape"));
    // Left, the clip brings the web window back.
    QTRY_VERIFY_WITH_TIMEOUT(shownHostWindows() > 0, 30000);
}

QTEST_GUILESS_MAIN(tst_WebHostWindows)
#include "tst_WebHostWindows.moc"
