// The web windows in their own process, as a user meets them through the real
// program: the timeline opens signed in, in a child of the program that holds
// the web engine; closing the last window ends that child and every engine
// helper under it, and the program never maps the engine; the next request
// starts a new child that shows the page again. A child that dies is noticed
// and replaced the same way. An attachment the page serves downloads whole in
// the child.
#include "PageInspector.h"
#include "Support/AppProcess.h"
#include "Support/ServiceProcess.h"
#include "Support/WindowClose.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The living processes whose parent is `pid`, and theirs.
QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = procFile(child, "stat");
        // "pid (name) state ppid ...": the name may hold spaces.
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.value(0) != "Z" && rest.value(1).toLongLong() == pid)
            found << child << descendants(child);
    }
    return found;
}

}  // namespace

class tst_WebHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostEndsWithItsLastWindow_data();
    void hostEndsWithItsLastWindow();
    void attachmentDownloadsInTheHost();

private:
    // The pid of the host started `count`-th by this run, once the trace names it.
    qint64 waitForHost(int count);
    // The timeline of the host, signed in.
    void timelineShowsSignedIn();
    // Asks each of the host's `windows` shown windows to close once; the host says it ends.
    void closeOnceAndTheHostEnds(qint64 host, int windows = 1);
    // How often the program's trace holds `needle`.
    int traceCount(const QString& needle) const;
    // A later launch (no argument) asks the running program to show its windows again.
    void reopen();

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<AppProcess> m_app;
    QProcessEnvironment m_env;
    quint16 m_inspectorPort = 0;
    int m_hostsSeen = 0;
};

void tst_WebHost::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the test needs the test environment's X server");
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service");
    QVERIFY(m_service->start());
    m_app = std::make_unique<AppProcess>(m_dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH);
    // A restored session opens the timeline at the start.
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), "demo@ravelo.test", "demo-pass-for-tests"));
    m_env = m_app->environment(m_service->baseURL());
    m_env.insert("QT_QPA_PLATFORM", "xcb");
    m_inspectorPort = freePort();
    QVERIFY(m_inspectorPort != 0);
    // The test's own look into the pages, on loopback only.
    m_env.insert("QTWEBENGINE_CHROMIUM_FLAGS",
                 QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(m_inspectorPort));
    QVERIFY(m_app->start(m_env));
}

void tst_WebHost::cleanupTestCase()
{
    if (m_app)
        m_app->stop();
}

qint64 tst_WebHost::waitForHost(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QFile file(m_app->traceFile());
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            QList<qint64> pids;
            const QRegularExpression started(QStringLiteral("the web host started: pid (\\d+)"));
            for (auto it = started.globalMatch(text); it.hasNext();)
                pids << it.next().captured(1).toLongLong();
            if (pids.size() >= count)
                return pids.at(count - 1);
        }
        QTest::qWait(50);
    }
    return 0;
}

int tst_WebHost::traceCount(const QString& needle) const
{
    QFile file(m_app->traceFile());
    return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count(needle)) : 0;
}

void tst_WebHost::timelineShowsSignedIn()
{
    PageInspector page(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(page.attach("#/timeline?"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(page.text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("timeline"), 30000);
    QVERIFY(page.evaluate("document.getElementById('signin') === null").toBool());
    QCOMPARE(page.text("document.getElementById('who').textContent"), QStringLiteral("Demo User"));
}

void tst_WebHost::reopen()
{
    QProcess later;
    later.setProcessEnvironment(m_env);
    later.start(QDir(m_dir.path() + "/app/bin").filePath("ravelo"), {});
    QVERIFY(later.waitForFinished(15000));
    QCOMPARE(later.exitCode(), 0);
}

void tst_WebHost::hostEndsWithItsLastWindow_data()
{
    QTest::addColumn<bool>("killed");
    // The user closes the window; or the host dies (the program hears its socket close).
    QTest::newRow("closed") << false;
    QTest::newRow("closed again") << false;
    QTest::newRow("killed") << true;
}

void tst_WebHost::hostEndsWithItsLastWindow()
{
    QFETCH(bool, killed);
    const qint64 program = m_app->process().processId();
    if (m_hostsSeen > 0)
        reopen();
    const qint64 host = waitForHost(++m_hostsSeen);
    QVERIFY2(host > 0, "the program started no web host");
    timelineShowsSignedIn();

    // The engine lives in the host alone, its helpers under it.
    QVERIFY(procFile(host, "maps").contains("/libQt6WebEngineCore.so"));
    QVERIFY(!m_app->maps().contains("/libQt6WebEngineCore.so"));
    QVERIFY(!m_app->maps().contains("/ravelo-webclient.so"));
    const QList<qint64> tree = descendants(program);
    QVERIFY(tree.contains(host));
    QVERIFY2(tree.size() >= 2, "the engine started no helper under the host");

    if (killed) {
        const QString ended = QStringLiteral("the web host ended without its windows closing");
        const int endedBefore = traceCount(ended);
        QCOMPARE(::kill(pid_t(host), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(traceCount(ended) > endedBefore, 30000);
    } else {
        closeOnceAndTheHostEnds(host);
    }
    // No process of the tree is left but the program, which holds no engine.
    QTRY_VERIFY_WITH_TIMEOUT(descendants(program).isEmpty(), 30000);
    QVERIFY(m_app->process().state() == QProcess::Running);
    QVERIFY(!m_app->maps().contains("/libQt6WebEngineCore.so"));
    QVERIFY(!m_app->maps().contains("/ravelo-webclient.so"));
}

void tst_WebHost::closeOnceAndTheHostEnds(qint64 host, int windows)
{
    const QString ended = QStringLiteral("the web host ends with its last window");
    const int endedBefore = traceCount(ended);
    // One click on the close button is enough, as in the program.
    QCOMPARE(closeWindowsOf(host), windows);
    QTRY_VERIFY_WITH_TIMEOUT(traceCount(ended) > endedBefore, 30000);
}

void tst_WebHost::attachmentDownloadsInTheHost()
{
    const qint64 program = m_app->process().processId();
    reopen();
    const qint64 host = waitForHost(++m_hostsSeen);
    QVERIFY2(host > 0, "the program started no web host");
    timelineShowsSignedIn();
    QDir downloads(m_app->home() + "/Downloads");
    QVERIFY(downloads.removeRecursively());
    PageInspector page(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(page.attach("#/timeline?"), 30000);
    page.evaluate("document.getElementById('archive').click()");
    // The engine's download is taken over by the transfers of the host and lands whole.
    QTRY_VERIFY_WITH_TIMEOUT(downloads.entryList(QDir::Files).contains("archive.bin"), 60000);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(m_service->baseURL() + "/service/files/archive.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
    const QByteArray served = reply->readAll();
    reply->deleteLater();
    QVERIFY(served.size() > 0);
    QFile landed(downloads.filePath("archive.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(landed.size(), qint64(served.size()), 30000);
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QVERIFY(landed.readAll() == served);
    // The page's window: the download's progress window is the program's, in its one stack of transfers.
    closeOnceAndTheHostEnds(host, 1);
    QTRY_VERIFY_WITH_TIMEOUT(descendants(program).isEmpty(), 30000);
}

QTEST_GUILESS_MAIN(tst_WebHost)
#include "tst_WebHost.moc"
