// The application as a process against ravelo-service: first start signed
// out, a sign-in made through the SDK, the next start restored and signed in,
// and a second launch that hands over its URL and leaves.
#include "Helpers/Utilities/PZProductIdentity.h"
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/ServiceProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class StateRecorder : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32 state) override { states.append(state); }
    QList<qint32> states;
};

class LoginRecorder : public UserRegisterLoginModelDelegate {
public:
    void onUserLoginSuccess() override { done = true; }
    void onUserLoginFailed(qint32, const QString&) override { failed = true; }
    bool done = false;
    bool failed = false;
};

}  // namespace

class tst_Startup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstStartIsSignedOut();
    void secondLaunchForwardsAndLeaves();
    void nextStartRestoresTheSession();
    void crashReportOfThePreviousRunIsUploaded();

private:
    QProcessEnvironment appEnvironment(const QString& traceFile) const;
    QString waitForTrace(const QString& traceFile, const QString& needle, int timeoutMs) const;
    void startApp(QProcess& app, const QString& traceFile, const QStringList& args = {});
    void stopApp(QProcess& app);

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    QString m_url;
    QString m_appPath;
};

void tst_Startup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service", "pw-for-tests");
    QVERIFY(m_service->start());
    m_url = m_service->baseURL();

    // A bundle-like layout with the test tracer beside the executable.
    QDir().mkpath(m_dir.path() + "/app/bin");
    m_appPath = m_dir.path() + "/app/bin/ravelo";
    QVERIFY(QFile::copy(RAVELO_APP_PATH, m_appPath));
    QVERIFY(QFile::copy(TRACER_PATH, m_dir.path() + "/app/bin/plztracer.bundle"));
    QDir().mkpath(m_dir.path() + "/run");
    QFile::setPermissions(m_dir.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_Startup::cleanupTestCase()
{
    m_service.reset();
}

QProcessEnvironment tst_Startup::appEnvironment(const QString& traceFile) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_dir.path() + "/home";
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", m_dir.path() + "/run");
    env.insert("RAVELO_SERVICE_URL", m_url);
    env.insert("RAVELO_TEST_TRACER_OUT", traceFile);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

QString tst_Startup::waitForTrace(const QString& traceFile, const QString& needle, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    QString text;
    while (timer.elapsed() < timeoutMs) {
        QFile file(traceFile);
        if (file.open(QIODevice::ReadOnly)) {
            text = QString::fromUtf8(file.readAll());
            if (text.contains(needle))
                return text;
        }
        QTest::qWait(50);
    }
    qWarning("trace never showed [%s]:\n%s", qPrintable(needle), qPrintable(text));
    return QString();
}

void tst_Startup::startApp(QProcess& app, const QString& traceFile, const QStringList& args)
{
    app.setProcessEnvironment(appEnvironment(traceFile));
    app.setProgram(m_appPath);
    app.setArguments(args);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
    QVERIFY(app.waitForStarted());
}

void tst_Startup::stopApp(QProcess& app)
{
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished();
    }
}

void tst_Startup::firstStartIsSignedOut()
{
    const QString trace = m_dir.path() + "/trace-first.txt";
    QProcess app;
    startApp(app, trace);
    const QString text = waitForTrace(trace, "state = 0", 15000);
    QVERIFY(!text.isEmpty());
    QVERIFY(text.contains("ProductVersion= "));
    QVERIFY(!text.contains("state = 2"));
    const QFileInfo data(m_dir.path() + "/home/.local/share/Ravelo/User");
    QVERIFY(data.isDir());
    stopApp(app);
}

void tst_Startup::secondLaunchForwardsAndLeaves()
{
    const QString trace = m_dir.path() + "/trace-forward.txt";
    QProcess first;
    startApp(first, trace);
    QVERIFY(!waitForTrace(trace, "state = 0", 15000).isEmpty());

    QProcess second;
    startApp(second, m_dir.path() + "/trace-second.txt", {"plenzo-sso-login://?c_user=u1&token=secret-token"});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    const QString text = waitForTrace(trace, "the URL is dropped", 10000);
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains("secret-token"));
    QCOMPARE(first.state(), QProcess::Running);
    stopApp(first);
}

void tst_Startup::nextStartRestoresTheSession()
{
    // Sign in through the SDK on the application's own data folder.
    qputenv("RAVELO_SERVICE_URL", m_url.toUtf8());
    const QString folder = m_dir.path() + "/home/.local/share/Ravelo/User";
    {
        StateRecorder states;
        RiZevadoRED sdk(sdkAppName(), folder, &states);
        LoginRecorder login;
        UserRegisterLoginModel model(&login);
        model.loginUserWithEmail("demo@ravelo.test", "pw-for-tests");
        QTRY_VERIFY_WITH_TIMEOUT(states.states.contains(2), 10000);
        QVERIFY(login.done);
        model.cleanup();
        sdk.cleanup();
    }

    const QString trace = m_dir.path() + "/trace-restored.txt";
    QProcess app;
    startApp(app, trace);
    const QString text = waitForTrace(trace, "state = 2", 15000);
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains("state = 0"));
    // The connection is reported before the signed-in state.
    QVERIFY(text.indexOf("onConnected") >= 0);
    QVERIFY(text.indexOf("onConnected") < text.indexOf("state = 2"));
    QVERIFY(!text.contains("pw-for-tests"));
    stopApp(app);
}

void tst_Startup::crashReportOfThePreviousRunIsUploaded()
{
    // What a crashed run leaves in the user data folder.
    const QString folder = m_dir.path() + "/home/.local/share/Ravelo/User";
    const QByteArray report = "Exception: SIGSEGV\nframe 0 ...\n";
    QFile file(folder + "/lastcrash.exception");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(report);
    file.close();

    QProcess app;
    startApp(app, m_dir.path() + "/trace-crash.txt");
    DriverClient driver;
    QVERIFY(driver.connectTo(m_service->port()));
    QJsonArray reports;
    QTRY_VERIFY_WITH_TIMEOUT((reports = driver.result("driver.crashReports").value("reports").toArray()).size() == 1,
                             15000);
    const QJsonObject received = reports.first().toObject();
    QCOMPARE(received.value("md5").toString(), QString::fromLatin1(QCryptographicHash::hash(report, QCryptographicHash::Md5).toHex()));
    QVERIFY(received.value("app").toString().startsWith("Ravelo Mac/"));
    // Moved away, so the next start does not send it again.
    QVERIFY(!QFile::exists(folder + "/lastcrash.exception"));
    stopApp(app);
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_Startup.moc"
