// The download progress sheet against ravelo-service as a process: a served
// file lands in the Downloads folder under a plain name, replacing a file of
// that name only when complete; failures and Cancel call no completion; Cancel drops the request.
#include "Support/PrivateHome.h"
#include "Support/ScriptedHttpServer.h"
#include "Support/ServiceProcess.h"
#include "WebClient/PZDownloadProgressWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as empty, so comparing the result with expected contents
// fails instead of needing a check of its own.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The tests share one service process and one parent window, while each builds its own controller.
// Files are set up through the driver connection with serve(), then fetched over HTTP with
// request(); the result is read back from the Downloads folder.
class tst_PZDownloadProgressWindowController : public QObject {
    Q_OBJECT

private:
    // Holds the service's folder. It is declared before the service, so it is destroyed after it
    // and the folder outlives the process object.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QWidget m_parentWindow;

    // Reads HOME at each call, so it follows the private home that main() sets up before the test
    // object exists.
    QString downloads() const { return QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/Downloads"); }

    // Registers a file under the given name, with behaviour such as "status", "cut_after" or
    // "disposition" added by the caller. The object is taken by value, so the inserts below leave
    // the caller's copy alone.
    void serve(const QString& name, const QByteArray& bytes, QJsonObject behaviour = {})
    {
        behaviour.insert(QStringLiteral("name"), name);
        // JSON carries text only, so the bytes travel as base64.
        behaviour.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
        // A reply without a code reads as -1 and fails like any error code. The macro returns from
        // this helper only: the test is marked as failed, but its caller runs on.
        QCOMPARE(m_driver.call(QStringLiteral("driver.setClientFile"), behaviour).value(QStringLiteral("code")).toInt(-1), 0);
    }

    QNetworkRequest request(const QString& name) const
    {
        return QNetworkRequest(QUrl(m_service->baseURL() + QStringLiteral("/client/") + name));
    }

private slots:
    // The steps depend on each other: the service needs the valid folder, and the driver needs the
    // port of a started service. The parent window is shown because the sheets open over it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_service = std::make_unique<ServiceProcess>(m_dir.path() + QStringLiteral("/service"));
        QVERIFY(m_service->start());
        QVERIFY(m_driver.connectTo(m_service->port()));
        m_parentWindow.resize(400, 300);
        m_parentWindow.show();
    }

    // Runs before every test and data row, so no file carries over. The folder itself is gone too,
    // which is why tests that need an old file create it first.
    void init() { QDir(downloads()).removeRecursively(); }

    void savesUnderPlainName_data()
    {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no header: the URL's name") << QString() << "report.pdf";
        QTest::newRow("plain") << "attachment; filename=\"notes.txt\""
                               << "notes.txt";
        // Names that would leave the Downloads folder point into this test's own home, never at the system.
        const QString home = QFile::decodeName(qgetenv("HOME"));
        // The served name has a path in it, but only its last part may be used: "../escaped.txt"
        // has to end up as Downloads/escaped.txt.
        QTest::newRow("climbs out") << "attachment; filename=\"../escaped.txt\""
                                    << "escaped.txt";
        QTest::newRow("absolute") << "attachment; filename=\"" + home + "/escaped.txt\""
                                  << "escaped.txt";
        // The leading dot is dropped, so a served file cannot become a hidden one.
        QTest::newRow("hidden") << "attachment; filename=\".bashrc\""
                                << "bashrc";
    }

    void savesUnderPlainName()
    {
        QFETCH(QString, disposition);
        QFETCH(QString, expected);
        // 200003 bytes in all. The distinct tail makes a file that lost its end differ in content
        // as well as in length.
        const QByteArray bytes = QByteArray(200000, 'd') + "end";
        QJsonObject behaviour;
        // Without this key the service is given no disposition to send, and the name has to come
        // from the last part of the URL, report.pdf.
        if (!disposition.isEmpty())
            behaviour.insert(QStringLiteral("disposition"), disposition);
        serve(QStringLiteral("report.pdf"), bytes, behaviour);

        PZDownloadProgressWindowController controller;
        QStringList completed;
        controller.downloadRequest(request(QStringLiteral("report.pdf")), &m_parentWindow,
                                   [&completed](const QString& path) { completed << path; });
        // The sheet is up as soon as downloadRequest() returns, before the event loop has run.
        QVERIFY(controller.window()->isVisible());
        QCOMPARE(controller.window()->parentWidget(), &m_parentWindow);
        QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 20000);
        QCOMPARE(completed.first(), downloads() + u'/' + expected);
        QCOMPARE(readAll(completed.first()), bytes);
        QCOMPARE(controller.messageTextField()->text(), expected);
        // Lists hidden entries as well, so a partial or temporary file left beside the finished
        // one would fail the row.
        QCOMPARE(QDir(downloads()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{expected});
        QVERIFY(!controller.window()->isVisible());
        // Both the climbing and the absolute name aim at this path in the private home; neither
        // may have written there.
        QVERIFY(!QFileInfo::exists(QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/escaped.txt")));
        // The counters stay readable after the sheet has closed, and both equal the full size of
        // 200003.
        QCOMPARE(controller.expectedContentLength(), qint64(bytes.size()));
        QCOMPARE(controller.downloadedSoFar(), qint64(bytes.size()));
    }

    void replacesExistingFile()
    {
        QVERIFY(QDir().mkpath(downloads()));
        QFile old(downloads() + QStringLiteral("/same.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the three new bytes on purpose: writing over it in place without cutting it
        // would leave the old tail behind "new".
        old.write("old contents that are longer than the new ones");
        old.close();
        serve(QStringLiteral("same.bin"), "new");
        PZDownloadProgressWindowController controller;
        QString saved;
        controller.downloadRequest(request(QStringLiteral("same.bin")), &m_parentWindow,
                                   [&saved](const QString& path) { saved = path; });
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 20000);
        QCOMPARE(saved, old.fileName());
        QCOMPARE(readAll(saved), QByteArray("new"));
    }

    // Two rows fail by status. The third starts well and then ends after 1000 of the 100000 bytes,
    // so data has already arrived when it fails.
    void failureKeepsSheetAndExistingFile_data()
    {
        QTest::addColumn<QJsonObject>("behaviour");
        QTest::newRow("not found") << QJsonObject{{"status", 404}};
        QTest::newRow("server error") << QJsonObject{{"status", 500}};
        QTest::newRow("cut short") << QJsonObject{{"cut_after", 1000}};
    }

    void failureKeepsSheetAndExistingFile()
    {
        QFETCH(QJsonObject, behaviour);
        QVERIFY(QDir().mkpath(downloads()));
        QFile old(downloads() + QStringLiteral("/broken.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep me");
        old.close();
        serve(QStringLiteral("broken.bin"), QByteArray(100000, 'b'), behaviour);
        PZDownloadProgressWindowController controller;
        bool called = false;
        controller.downloadRequest(request(QStringLiteral("broken.bin")), &m_parentWindow,
                                   [&called](const QString&) { called = true; });
        // Failure is waited for through the controller's own state, since the completion is not
        // called and cannot serve as the signal.
        QTRY_VERIFY_WITH_TIMEOUT(controller.hasFailed(), 20000);
        QVERIFY(!called);
        QVERIFY(controller.window()->isVisible());
        QCOMPARE(readAll(old.fileName()), QByteArray("keep me"));
        // Only the old file may be left, hidden ones included: whatever had arrived before the
        // failure must be gone.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("broken.bin")});
        // After a failure the sheet stays open until this button is clicked; the click closes it
        // and still calls no completion.
        controller.cancelButton()->click();
        QVERIFY(!controller.window()->isVisible());
        QVERIFY(!called);
    }

    void cancelBeforeFirstByte()
    {
        // Holds every answer until the test lets it go.
        ScriptedHttpServer server([](const ScriptedHttpRequest&) { return QByteArray(); });
        QVERIFY(server.start());
        PZDownloadProgressWindowController controller;
        bool called = false;
        controller.downloadRequest(QNetworkRequest(server.url(QStringLiteral("/slow.bin"))), &m_parentWindow,
                                   [&called](const QString&) { called = true; });
        // Waits until the request has reached the server and hangs there, so that Cancel meets a
        // running request and not one still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldOpen(), 1, 20000);
        // No header has arrived, so there is no length to measure progress against.
        QVERIFY(controller.isIndeterminate());
        QCOMPARE(controller.cancelButton()->text(), QStringLiteral("Cancel"));
        controller.cancelButton()->click();
        QVERIFY(!controller.window()->isVisible());
        QCOMPARE(controller.progressValue(), 0.0);
        // Cancel drops the request: no answer can reach a file or the completion any more.
        QTRY_COMPARE_WITH_TIMEOUT(server.heldOpen(), 0, 20000);
        // The return value of 0 shows that no held request was left to answer. The late answer is
        // tried only after the held count has dropped to zero, or it could still race with the
        // closing connection.
        QCOMPARE(server.release(ScriptedHttpServer::response(200, {}, "slow")), 0);
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QVERIFY(!QFileInfo::exists(downloads() + QStringLiteral("/slow.bin")));
        // init() has removed the folder, and a cancelled download may or may not have created it
        // again; both are fine as long as nothing is in it.
        QVERIFY(!QFileInfo::exists(downloads()) || QDir(downloads()).isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Comes before the application and the test object, so that whatever looks up the home folder
    // finds the private one. Being static, it also outlives both.
    static PrivateHome home;
    QApplication app(argc, argv);
    // Must follow the application: the test object has a QWidget as a member, and a widget cannot
    // be built without a QApplication.
    tst_PZDownloadProgressWindowController test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PZDownloadProgressWindowController.moc"
