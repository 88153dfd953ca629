// "ravelo --action clipScreen", the command a desktop's shortcut runs where
// the program cannot grab keys itself: a second launch hands the action to
// the running program and leaves, and the running one opens the clip.
#include "Support/RoadFixture.h"

#include <QTest>

namespace {
const QString kPassword = QStringLiteral("demo-pass-action");
constexpr int kWait = 60000;
}  // namespace

class tst_ActionLaunch : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startDesktop());
        QVERIFY(startService(kPassword));
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("app")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        QVERIFY(m_app->start(m_service->baseURL()));
        QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty());
    }
    void cleanupTestCase() { stopProgram(); }

    void aSecondLaunchWithClipScreenOpensTheClip()
    {
        const auto areaButton = named("push button", "Clip Screen Area");
        QVERIFY(find(screen(), areaButton).path.isEmpty());

        AppProcess launch(m_dir.filePath(QStringLiteral("launch")), RAVELO_APP_PATH, TRACER_PATH);
        QProcessEnvironment env = m_app->environment(m_service->baseURL());
        env.insert("RAVELO_TEST_TRACER_OUT", launch.traceFile());
        QVERIFY(launch.start(env, {"--action", "clipScreen"}));
        QVERIFY(launch.process().waitForFinished(20000));
        QCOMPARE(launch.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.process().exitCode(), 0);

        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, areaButton).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, areaButton).path.isEmpty(), "the running program opened no clip");
        QCOMPARE(m_app->process().state(), QProcess::Running);
        // Put away as a user does.
        m_driver.key(QStringLiteral("Escape"));
    }

    // The first launch, signed out, with an action: the sign-in is offered
    // in place of a window that leads nowhere, and once signed in the
    // program carries the action out.
    void aFirstLaunchSignedOutOffersTheSignInThenCarriesOutItsAction()
    {
        const auto areaButton = named("push button", "Clip Screen Area");
        stopProgram();
        QTRY_VERIFY_WITH_TIMEOUT(find(screen(), areaButton).path.isEmpty(), kWait);
        // A home of its own: no session kept.
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("signed-out")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->start(m_service->baseURL(), {QStringLiteral("--action"), QStringLiteral("clipScreen")}));
        // The action was asked for.
        QVERIFY(!m_app->waitForTrace(QStringLiteral("PZAppDelegate::clipRectangleScreen()"), kWait).isEmpty());
        QVERIFY2(!signInWindow().isEmpty(), "no sign-in offered");
        QVERIFY(find(screen(), areaButton).path.isEmpty());

        signInThroughTheWindow(kDemoEmail, kPassword);
        if (QTest::currentTestFailed())
            return;
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, areaButton).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, areaButton).path.isEmpty(), "the action the program was launched with was dropped");
        QCOMPARE(m_app->process().state(), QProcess::Running);
        m_driver.key(QStringLiteral("Escape"));
    }
};

QTEST_GUILESS_MAIN(tst_ActionLaunch)
#include "tst_ActionLaunch.moc"
