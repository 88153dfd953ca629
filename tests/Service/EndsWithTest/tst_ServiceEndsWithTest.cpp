// A test killed by its watchdog or by ctest's time limit never stops what it
// started: its local service and X server end with it all the same, so none
// lives on holding ctest's output open.
#include "Support/ServiceProcess.h"
#include "Support/SpawnedServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {
constexpr char kChild[] = "RAVELO_ENDS_WITH_TEST_CHILD";

// Gone, or a zombie nobody has reaped yet: either way it holds nothing open.
bool ended(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// The killed test: starts its servers, tells their ids, waits to be killed.
int runChild()
{
    // An abort here leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    QTemporaryDir dir;
    ServiceProcess service(dir.filePath(QStringLiteral("service")));
    SpawnedServer display;
    QString error;
    if (!service.start() || !startTestDisplay(display, &error)) {
        fprintf(stderr, "the servers did not start: %s\n", qPrintable(error));
        return 1;
    }
    printf("%lld %lld\n", service.processId(), qint64(display.pid()));
    fflush(stdout);
    for (;;)
        ::pause();
}
}  // namespace

class tst_ServiceEndsWithTest : public QObject {
    Q_OBJECT

private slots:
    void theServersEndWithAKilledTest_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGABRT") << int(SIGABRT);
    }
    void theServersEndWithAKilledTest()
    {
        QFETCH(int, signal);
        QProcess test;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kChild), QStringLiteral("1"));
        test.setProcessEnvironment(environment);
        test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(test.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return test.canReadLine() || test.state() != QProcess::Running; }, 60000));
        const QList<QByteArray> ids = test.readLine().trimmed().split(' ');
        QCOMPARE(ids.size(), 2);
        const qint64 service = ids.at(0).toLongLong();
        const qint64 display = ids.at(1).toLongLong();
        QVERIFY(service > 0 && display > 0);
        QVERIFY(!ended(service) && !ended(display));

        ::kill(pid_t(test.processId()), signal);
        QVERIFY(test.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(ended(service), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ended(display), 20000);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChild)) {
        QCoreApplication app(argc, argv);
        return runChild();
    }
    QCoreApplication app(argc, argv);
    tst_ServiceEndsWithTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ServiceEndsWithTest.moc"
