// The web page's load errors in the log and the profile's spell checking.
#include "Modules/PZWebEngineGraphics.h"
#include "WebClient/PZWebEngineProfile.h"
#include "WebClient/PZWebPage.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QtTest>

class tst_PZWebPage : public QObject {
    Q_OBJECT
private slots:
    void failedLoadsAreLoggedWithTheEnginesError_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("reason");
        // A port just closed refuses; a name under .invalid never resolves.
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/") << QByteArray("ERR_CONNECTION_REFUSED");
        QTest::newRow("unknown host") << QStringLiteral("http://nowhere.invalid/") << QByteArray("ERR_NAME_NOT_RESOLVED");
    }

    void failedLoadsAreLoggedWithTheEnginesError()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, reason);
        // Only the "refused" row has the placeholder. Listening without a port number lets the
        // system choose a free one; the server is destroyed at the end of this block, so the port
        // is closed by the time the page asks for it.
        if (url.contains(QLatin1String("%1"))) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = url.arg(closed.serverPort());
        }
        // The log is shared by all tests in this process; without removing it, an error from an
        // earlier row could satisfy the search below.
        QFile::remove(m_logPath);
        // The web pages load only from the service: here its address fails.
        qputenv("RAVELO_SERVICE_URL", url.toUtf8());
        PZWebPage page;
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(url));
        // The generous limit leaves time for the engine's start and for a slow name lookup.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        qunsetenv("RAVELO_SERVICE_URL");
        const QByteArray log = readLog();
        // Looks for the error marker and the engine's name for the reason, and prints the whole
        // log when either is absent.
        QVERIFY2(log.contains(">error=") && log.contains(reason), log.constData());
    }

    void successfulLoadLogsNoError()
    {
        QFile::remove(m_logPath);
        PZWebPage page;
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        // The markup is handed over directly, so this load succeeds without a server or a
        // configured service address.
        page.setHtml(QStringLiteral("<p>fine</p>"));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QVERIFY(finished.first().at(0).toBool());
        QVERIFY(!readLog().contains(">error="));
    }

    void spellCheckingFollowsTheUsersLanguage()
    {
        QWebEngineProfile* profile = PZWebEngineProfile::shared();
        QVERIFY(profile->isSpellCheckEnabled());
        // Exactly one language is expected, in the BCP 47 form of the system locale, for example
        // "en-US" with a hyphen.
        QCOMPARE(profile->spellCheckLanguages(), QStringList{QLocale::system().bcp47Name()});
    }

public:
    // Public because main() fills it in: the path has to be known before the application starts,
    // and the test object is built after it.
    QString m_logPath;

private:
    // A log that does not exist reads as empty, which the test without errors accepts as "nothing
    // logged".
    QByteArray readLog() const
    {
        QFile file(m_logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last: the folder with the log stays until the
    // application and the test object are gone.
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("trace.log"));
    // Set before any page code runs, so that the trace is written to the file the tests read.
    qputenv("RAVELO_TEST_TRACER_OUT", QFile::encodeName(log));
    PZWebEngineGraphics::deferUntilFirstWebPage();
    // Qt reads this attribute when the application object is built, so it has to be set before the
    // next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_PZWebPage test;
    test.m_logPath = log;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PZWebPage.moc"
