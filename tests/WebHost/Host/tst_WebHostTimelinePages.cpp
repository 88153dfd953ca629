// A long list on a slow service, through the real program and its web host:
// the timeline's window shows its first rows while the list's later pages are
// still coming, says that it is still loading, and stops saying so once the
// last page is in, every binder then listed; a later page that fails is said.
#include "PageInspector.h"
#include "Support/AppProcess.h"
#include "Support/ServiceProcess.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kEmail = QStringLiteral("pages@ravelo.test");
const QString kPassword = QStringLiteral("pages pass 4");
// Four pages of the web client's 500, each answered this much later.
constexpr int kBinders = 1800;
constexpr int kPaceMs = 2500;

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace

class tst_WebHostTimelinePages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstRowsShowBeforeTheLastPage();
    void aLaterPageThatFailsIsSaid();

private:
    // What the timeline's loading line says while it shows; empty when hidden.
    static QString saying(PageInspector& page)
    {
        return page.text(QStringLiteral("(function () { var s = document.getElementById('timeline-loading');"
                                        " return s && !s.hidden && s.offsetHeight > 0 ? s.textContent : ''; })()"));
    }
    static int rows(PageInspector& page)
    {
        return page.text(QStringLiteral("String(document.querySelectorAll('#timeline .binder-row').length)")).toInt();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<AppProcess> m_app;
    DriverClient m_driver;
    quint16 m_inspectorPort = 0;
};

void tst_WebHostTimelinePages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the test needs the test environment's X server");
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service");
    QVERIFY(m_service->start());
    QVERIFY(m_driver.connectTo(m_service->port()));
    const QString me = m_driver
                           .result("driver.createAccount",
                                   {{"email", kEmail}, {"password", kPassword}, {"first_name", "Paged"}, {"last_name", "User"}})
                           .value("user_id")
                           .toString();
    QVERIFY(!me.isEmpty());
    QCOMPARE(m_driver.result("driver.seedBoards", {{"user_id", me}, {"count", kBinders}}).value("created").toInt(), kBinders);
    m_app = std::make_unique<AppProcess>(m_dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH);
    // A restored session opens the timeline at the start.
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kEmail, kPassword));
    QProcessEnvironment env = m_app->environment(m_service->baseURL());
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_inspectorPort = freePort();
    QVERIFY(m_inspectorPort != 0);
    // The test's own look into the pages, on loopback only.
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS",
               QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(m_inspectorPort));
    // From here on every page of the list is slow to come, the program's and the page's.
    QCOMPARE(m_driver.call("driver.armFault", {{"op", "board.snapshot"}, {"kind", "pace"}, {"ms", kPaceMs}}).value("code").toInt(-1), 0);
    QVERIFY(m_app->start(env));
}

void tst_WebHostTimelinePages::cleanupTestCase()
{
    if (m_app)
        m_app->stop();
}

void tst_WebHostTimelinePages::firstRowsShowBeforeTheLastPage()
{
    PageInspector page(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(page.attach("#/timeline?"), 60000);
    // Rows to use while the page still says the list is loading.
    QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0 && !saying(page).isEmpty(), 60000);
    QCOMPARE(saying(page), QStringLiteral("Loading binders\u2026"));
    QVERIFY(page.text("String(raveloWebClient.timeline.count())").toInt() < kBinders);
    // The last page in: the sign goes and every binder is listed.
    QTRY_VERIFY_WITH_TIMEOUT(saying(page).isEmpty(), 60000);
    QCOMPARE(page.text("String(raveloWebClient.timeline.count())").toInt(), kBinders);
    QCOMPARE(page.text("String(document.getElementById('timeline-loading').hidden)"), QStringLiteral("true"));
}

void tst_WebHostTimelinePages::aLaterPageThatFailsIsSaid()
{
    PageInspector page(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(page.attach("#/timeline?"), 60000);
    page.evaluate("location.reload()");
    QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0 && !saying(page).isEmpty(), 60000);
    // The page after the one on its way fails.
    QCOMPARE(m_driver.call("driver.armFault", {{"op", "board.snapshot"}, {"kind", "fail"}, {"code", 500}}).value("code").toInt(-1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(saying(page).startsWith(QStringLiteral("Not every binder could be loaded")), 60000);
    // What came stays usable.
    QVERIFY(rows(page) > 0);
    QVERIFY(page.text("String(raveloWebClient.timeline.count())").toInt() < kBinders);
}

QTEST_GUILESS_MAIN(tst_WebHostTimelinePages)
#include "tst_WebHostTimelinePages.moc"
