// The application as a process against ravelo-service: first start signed
// out, the rest of the start after the icon's first paint, a sign-in made through the SDK, the next start restored and signed in,
// a second launch that hands over its URL and leaves, the previous run's
// crash report handed to the service, SIGTERM and SIGINT through the quit
// path, the uploads a killed run left removed at the next start, and the
// modules and libraries that are mapped only once they are needed.
#include "Support/AppProcess.h"
#include "Support/ServiceProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class tst_Startup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstStartIsSignedOut();
    void theRestOfTheStartFollowsTheIconsFirstPaint();
    void secondLaunchForwardsAndLeaves();
    void nextStartRestoresTheSession();
    void crashReportOfThePreviousRunIsUploaded();
    void terminatedRunEndsThroughTheQuitPath_data();
    void terminatedRunEndsThroughTheQuitPath();
    void uploadsAnEarlierRunLeftAreRemoved();
    void modulesLoadOnFirstUseOnly_data();
    void modulesLoadOnFirstUseOnly();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<AppProcess> m_app;
};

void tst_Startup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service", "pw-for-tests");
    QVERIFY(m_service->start());
    m_app = std::make_unique<AppProcess>(m_dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH);
}

void tst_Startup::firstStartIsSignedOut()
{
    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    const QString text = m_app->waitForTrace("state = 0");
    QVERIFY(!text.isEmpty());
    QVERIFY(text.contains("ProductVersion= "));
    QVERIFY(!text.contains("state = 2"));
    QVERIFY(QFileInfo(m_app->userDataFolder()).isDir());
    m_app->stop();
    // The crash catcher's set-up kept the locale's week rules in the run's settings.
    QSettings settings(m_app->home() + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
    QCOMPARE(settings.value("PZWeekRules").toStringList().size(), 3);
}

void tst_Startup::theRestOfTheStartFollowsTheIconsFirstPaint()
{
    QFile::remove(m_app->traceFile());
    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    const QString text = m_app->waitForTrace("state = 0");
    m_app->stop();
    QVERIFY(!text.isEmpty());
    const qsizetype painted = text.indexOf("status item painted");
    QVERIFY2(painted >= 0, qPrintable(text.left(2000)));
    QVERIFY(text.indexOf("status item shown") < painted);
    // The popover's content, the session and the sign-in window come after.
    QVERIFY(painted < text.indexOf("ProductVersion= "));
    QVERIFY(!text.contains("was not drawn in time"));
}

void tst_Startup::secondLaunchForwardsAndLeaves()
{
    QFile::remove(m_app->traceFile());
    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    QVERIFY(!m_app->waitForTrace("state = 0").isEmpty());

    // Same HOME and runtime folder, so it finds the running instance.
    AppProcess second(m_dir.path() + "/second", RAVELO_APP_PATH, TRACER_PATH);
    QProcessEnvironment env = m_app->environment(m_service->baseURL());
    env.insert("RAVELO_TEST_TRACER_OUT", second.traceFile());
    QVERIFY(second.start(env, {"plenzo-sso-login://?c_user=u1&token=secret-token"}));
    QVERIFY(second.process().waitForFinished(10000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);

    const QString text = m_app->waitForTrace("the URL is dropped", 10000);
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains("secret-token"));
    QCOMPARE(m_app->process().state(), QProcess::Running);
    m_app->stop();
}

void tst_Startup::nextStartRestoresTheSession()
{
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), "demo@ravelo.test", "pw-for-tests"));
    QFile::remove(m_app->traceFile());
    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    const QString text = m_app->waitForTrace("state = 2");
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains("state = 0"));
    // The connection is reported before the signed-in state.
    QVERIFY(text.indexOf("onConnected") >= 0);
    QVERIFY(text.indexOf("onConnected") < text.indexOf("state = 2"));
    QVERIFY(!text.contains("pw-for-tests"));
    m_app->stop();
}

void tst_Startup::crashReportOfThePreviousRunIsUploaded()
{
    // What a crashed run leaves in the user data folder.
    const QString folder = m_app->userDataFolder();
    const QByteArray report = "Exception: SIGSEGV\nframe 0 ...\n";
    QFile file(folder + "/lastcrash.exception");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(report);
    file.close();

    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    DriverClient driver;
    QVERIFY(driver.connectTo(m_service->port()));
    QJsonArray reports;
    QTRY_VERIFY_WITH_TIMEOUT((reports = driver.result("driver.crashReports").value("reports").toArray()).size() == 1,
                             15000);
    const QJsonObject received = reports.first().toObject();
    QCOMPARE(received.value("md5").toString(),
             QString::fromLatin1(QCryptographicHash::hash(report, QCryptographicHash::Md5).toHex()));
    QVERIFY(received.value("app").toString().startsWith("Ravelo Mac/"));
    // Moved away, so the next start does not send it again.
    QVERIFY(!QFile::exists(folder + "/lastcrash.exception"));
    m_app->stop();
}

void tst_Startup::terminatedRunEndsThroughTheQuitPath_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_Startup::terminatedRunEndsThroughTheQuitPath()
{
    QFETCH(int, signal);
    QFile::remove(m_app->traceFile());
    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    QVERIFY(!m_app->waitForTrace("state = ").isEmpty());
    QCOMPARE(::kill(pid_t(m_app->process().processId()), signal), 0);
    QVERIFY(m_app->process().waitForFinished(15000));
    QCOMPARE(m_app->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->process().exitCode(), 0);
    QVERIFY(!m_app->waitForTrace("applicationWillTerminate", 5000).isEmpty());
}

void tst_Startup::uploadsAnEarlierRunLeftAreRemoved()
{
    // What a killed run leaves in the session's temporary folder: a work
    // folder with a copy of the user's file, and its note.
    const QString temp = m_app->userDataFolder() + "/tmp";
    QVERIFY(QDir().mkpath(temp + "/upload-0a1b/0"));
    QFile copy(temp + "/upload-0a1b/0/report.pdf");
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write("the user's own report");
    copy.close();
    QFile note(temp + "/upload-0a1b.json");
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write(R"({"kind":"files","names":["report.pdf"],"binders":["Plans"]})");
    note.close();
    QFile::remove(m_app->traceFile());

    QVERIFY(m_app->start(m_app->environment(m_service->baseURL())));
    QVERIFY(!m_app->waitForTrace("unfinished uploads: 1").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(temp + "/upload-0a1b") && !QFileInfo::exists(note.fileName()), 10000);
    QVERIFY(QFileInfo(temp).isDir());
    // The user's file names stay out of the log.
    QVERIFY(!m_app->waitForTrace("state = ").contains("report.pdf"));
    m_app->stop();
}

void tst_Startup::modulesLoadOnFirstUseOnly_data()
{
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("state");
    // A signed-out start shows the sign-in form and opens no web window; a
    // restored session opens the timeline's web window at once.
    QTest::newRow("signed out") << false << "state = 0";
    QTest::newRow("restored session") << true << "state = 2";
}

void tst_Startup::modulesLoadOnFirstUseOnly()
{
    QFETCH(bool, restored);
    QFETCH(QString, state);
    AppProcess app(m_dir.path() + "/modules-" + QTest::currentDataTag(), RAVELO_APP_PATH, TRACER_PATH);
    if (restored)
        QVERIFY(app.signInThroughSdk(m_service->baseURL(), "demo@ravelo.test", "pw-for-tests"));
    QVERIFY(app.start(app.environment(m_service->baseURL()), {}, QProcess::SeparateChannels));
    QVERIFY(!app.waitForTrace(state).isEmpty());
    QVERIFY(!app.waitForTrace("status item shown").isEmpty());

    if (restored) {
        // The web window lives in a child of the program, the web host: the
        // host's loader maps the module and the libraries it needs one after
        // the other (look once it has finished); the program maps none.
        QVERIFY(!app.waitForTrace("the web client module is loaded", 20000).isEmpty());
        const QRegularExpression started(QStringLiteral("the web host started: pid (\\d+)"));
        const qint64 host = started.match(app.waitForTrace("the web host started")).captured(1).toLongLong();
        QVERIFY(host > 0);
        QFile hostMaps(QStringLiteral("/proc/%1/maps").arg(host));
        QVERIFY(hostMaps.open(QIODevice::ReadOnly));
        const QByteArray inHost = hostMaps.readAll();
        QVERIFY(inHost.contains("/ravelo-webclient.so"));
        QVERIFY(inHost.contains("/libQt6WebEngineCore.so"));
        const QByteArray maps = app.maps();
        QVERIFY(!maps.contains("/ravelo-webclient.so"));
        QVERIFY(!maps.contains("/libQt6WebEngineCore.so"));
    } else {
        // The session has answered and the sign-in form is up.
        const QByteArray maps = app.maps();
        QVERIFY(maps.contains("/libQt6Widgets.so"));
        QVERIFY(!maps.contains("/ravelo-webclient.so"));
        QVERIFY(!maps.contains("/libQt6WebEngineCore.so"));
        QVERIFY(!maps.contains("/libQt6WebEngineWidgets.so"));
    }
    // A new user has stored no agent code: neither the start nor the signed-out
    // clean-up that follows reads or clears the keychain.
    if (!restored) {
        QVERIFY(!app.waitForTrace("PZAgentInformation::remAgentConfig").isEmpty());
        // Set up right after the clean-up, on the same turn.
        QVERIFY(!app.waitForTrace("PZAppDelegate::setUpCrashCatcher").isEmpty());
    }
    // No sign-in window was asked for, no movie read, no sound played, no
    // keychain looked at.
    const QByteArray maps = app.maps();
    for (const char* library : {"/ravelo-signin.so", "/ravelo-movie.so", "/libavcodec.so", "/libavformat.so",
                                "/ravelo-media.so", "/libQt6Multimedia.so", "/libpulse.so", "/libgstreamer-1.0.so",
                                "/ravelo-keychain.so", "/libsecret-1.so"})
        QVERIFY2(!maps.contains(library), library);
    // No hot key registered, no recording and no archive unpacked yet.
    if (!restored) {
        for (const char* library : {"/libxcb-keysyms.so", "/libXdamage.so", "/libminizip.so"})
            QVERIFY2(!maps.contains(library), library);
    }
    // No PDF page drawn, no signature checked, and no TLS set up for the
    // service's ws:// socket.
    if (!restored) {
        for (const char* library :
             {"/ravelo-pdf.so", "/libQt6Pdf.so", "/ravelo-crypto.so", "/libcrypto.so", "/libssl.so"})
            QVERIFY2(!maps.contains(library), library);
    }
    app.stop();
    // The web engine came up without Qt asking for attributes set too late.
    const QByteArray errors = app.process().readAllStandardError();
    QVERIFY2(!errors.contains("AA_ShareOpenGLContexts"), errors.constData());
    QVERIFY2(!errors.contains("must be set before"), errors.constData());
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_Startup.moc"
