// The self-upgrade session against ravelo-service as a process: a newer
// signed package is found, downloaded, checked, unpacked and installed over a
// stand-in application; bad packages are refused with nothing unpacked.
#include "Upgrade/UpgradeFixture.h"

#include "Upgrade/PZUpgradeSession.h"

#include <QtTest>

namespace {

// Turns the session's callbacks into short texts in one list, so a test can compare their order as
// well as their content. It also acts as an application would: it cancels after a failure and, if
// asked, installs from inside the offer.
class RecordingDelegate : public PZUpgradeSessionDelegate {
public:
    QStringList events;
    QList<int> states;
    QList<double> progress;
    bool installOnOffer = false;

    void upgradeSessionWantsToInstallUpdate(PZUpgradeSession* session, const QString& version) override
    {
        // Noted before installing, because installUpdate() may report its end before it returns;
        // otherwise "finish" would stand in front of "wants".
        events << QStringLiteral("wants:") + version;
        if (installOnOffer)
            session->installUpdate();
    }
    void upgradeSessionNeedUpdate(PZUpgradeSession*, bool needUpdate) override
    {
        events << QStringLiteral("need:%1").arg(int(needUpdate));
    }
    void upgradeSessionDidFinishUpdate(PZUpgradeSession*, bool finished) override
    {
        events << QStringLiteral("finish:%1").arg(int(finished));
    }
    void upgradeSessionDidFailWithErrorCode(PZUpgradeSession* session, int code, const QString& description) override
    {
        events << QStringLiteral("fail:%1:%2").arg(code).arg(description);
        // Cancelling takes the session back to Idle, which refused() expects after a failure.
        session->cancelUpdate();
    }
    void upgradeSessionDidChangeState(PZUpgradeSession*, int state) override { states << state; }
    void upgradeSessionDidChangeProgress(PZUpgradeSession*, double fraction) override { progress << fraction; }
    // "need:1" does not count as an end, since the download is still to come. After "need:0", a
    // failure or an offer, the session waits for someone else.
    bool ended() const
    {
        for (const QString& e : events)
            if (e.startsWith(QLatin1String("fail:")) || e == QLatin1String("need:0") || e.startsWith(QLatin1String("wants:")))
                return true;
        return false;
    }
    bool failed() const
    {
        return std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith(QLatin1String("fail:")); });
    }
};

// One recorded call of the privileged launcher, kept so that a test can inspect the command and
// run it later.
struct Launch {
    QString path;
    QStringList arguments;
};

}  // namespace

class tst_PZUpgradeSession : public QObject {
    Q_OBJECT

private:
    // The order matters: the session is declared last and so destroyed first, while the delegate
    // and the fixture it works with still exist.
    UpgradeFixture m_fixture;
    RecordingDelegate m_delegate;
    std::unique_ptr<PZUpgradeSession> m_session;

    // Runs one check until the session has offered the package, refused it or failed.
    void runCheck()
    {
        m_session->checkForUpdate();
        // The macro keeps the event loop turning while it waits. If it gives up, it leaves just
        // this helper, so callers check the state themselves.
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate.ended(), 20000);
    }

    // The common start of the install tests: a good package is published, checked and unpacked,
    // but not yet installed.
    void readyPackage()
    {
        m_fixture.publishGoodPackage();
        runCheck();
        QCOMPARE(m_session->state(), int(PZUpgradeSession::ReadyToInstall));
    }

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void init()
    {
        m_fixture.reset();
        // Assigned in place, so the object keeps its address while its lists and the install
        // switch go back to empty and off.
        m_delegate = RecordingDelegate();
        m_session = std::make_unique<PZUpgradeSession>();
        QVERIFY(m_session->created());
        m_session->setDelegate(&m_delegate);
        m_fixture.prepare(m_session.get());
    }

    void cleanup()
    {
        // A restart script left waiting by a failed case must not outlive it.
        if (QProcess* script = m_session->restartProcess()) {
            script->kill();
            script->waitForFinished();
        }
        m_session.reset();
        m_fixture.stopStandIn();
    }

    void newerSignedPackageIsReady()
    {
        readyPackage();
        // The whole list is compared, so an extra failure or a second offer would be noticed too.
        QCOMPARE(m_delegate.events, (QStringList{QStringLiteral("need:1"), QStringLiteral("wants:2.2.0")}));
        QCOMPARE(m_delegate.states, (QList<int>{1, 2, 3}));
        QVERIFY(!m_delegate.progress.isEmpty());
        QCOMPARE(m_delegate.progress.last(), 1.0);
        // Progress may repeat a value but never fall back, and it has to end at 1.0.
        QVERIFY(std::is_sorted(m_delegate.progress.begin(), m_delegate.progress.end()));
        const QFileInfo executable(m_fixture.unpackedApp() + QStringLiteral("/ravelo"));
        QVERIFY(executable.isFile());
        // The executable bit has to survive packing and unpacking, or the restarted application
        // could not run.
        QVERIFY(executable.isExecutable());
        QCOMPARE(PluginPackageFixture::readFile(executable.filePath()), m_fixture.newExecutable());
        QVERIFY(QFileInfo::exists(m_fixture.unpackedApp() + QStringLiteral("/share/readme.txt")));
        // Package, signature and version file are gone.
        QCOMPARE(QDir(m_fixture.tmpFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    // The second column separates faults from offers that simply do not apply. The latter end with
    // "need:0" and no error.
    void refused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("reportedAsFailure");
        QTest::newRow("unsigned") << "unsigned" << true;
        QTest::newRow("signed by another key") << "wrong key" << true;
        QTest::newRow("signature of other bytes") << "other bytes" << true;
        QTest::newRow("truncated in transfer") << "truncated" << true;
        QTest::newRow("one byte shorter than announced") << "size" << true;
        // The digest is compared letter for letter, so the correct value in capitals is refused as
        // well.
        QTest::newRow("digest differs in letter case") << "md5 case" << true;
        QTest::newRow("older version") << "older" << false;
        QTest::newRow("same version") << "same" << false;
        QTest::newRow("needs a newer runtime") << "runtime" << false;
        QTest::newRow("empty version file") << "empty version file" << true;
        QTest::newRow("no version file") << "no version file" << true;
        QTest::newRow("no package") << "no package" << true;
    }

    void refused()
    {
        QFETCH(QString, fault);
        QFETCH(bool, reportedAsFailure);
        const QByteArray bytes = m_fixture.package();
        // The defaults describe a good package, and each fault changes one thing, so that one
        // check alone can be the cause of the refusal. The runtime version of 1e9 is beyond any
        // that could be running.
        UpgradeFixture::Offer offer;
        QByteArray signature = m_fixture.sign(bytes);
        if (fault == QLatin1String("older"))
            offer.version = QStringLiteral("2.0.9");
        else if (fault == QLatin1String("same"))
            offer.version = QString::fromLatin1(UpgradeFixture::kRunningVersion);
        else if (fault == QLatin1String("runtime"))
            offer.deploymentTarget = 1e9;
        else if (fault == QLatin1String("size"))
            offer.sizeDelta = 1;
        else if (fault == QLatin1String("md5 case"))
            offer.upperCaseMd5 = true;
        else if (fault == QLatin1String("wrong key"))
            signature = m_fixture.otherKey().sign(bytes);
        else if (fault == QLatin1String("other bytes"))
            signature = m_fixture.sign(bytes + "x");
        // Describes the complete bytes even when the transfer is cut short later, which is how
        // truncation can be noticed.
        m_fixture.publishVersionFile(bytes, offer);
        m_fixture.publishFile(QString::fromLatin1(UpgradeFixture::kPackageName), bytes);
        if (fault != QLatin1String("unsigned"))
            m_fixture.publishFile(QStringLiteral("Ravelo-2.2.0.zip.sig"), signature);
        // Has to follow publishFile() for the same name, since it changes how the published file
        // is delivered.
        if (fault == QLatin1String("truncated"))
            m_fixture.setClientFile(QString::fromLatin1(UpgradeFixture::kPackageName),
                                    QJsonObject{{"cut_after", bytes.size() / 2}});
        if (fault == QLatin1String("empty version file"))
            m_fixture.publishFile(QStringLiteral("macagentver.txt"), QByteArray());
        if (fault == QLatin1String("no version file"))
            m_fixture.setClientFile(QStringLiteral("macagentver.txt"), QJsonObject{{"remove", true}});
        if (fault == QLatin1String("no package"))
            m_fixture.setClientFile(QString::fromLatin1(UpgradeFixture::kPackageName), QJsonObject{{"remove", true}});

        runCheck();
        QCOMPARE(m_delegate.failed(), reportedAsFailure);
        // Whatever the fault, the package must never be offered; a failure reported after an offer
        // would come too late.
        QVERIFY(!m_delegate.events.join(u' ').contains(QLatin1String("wants:")));
        if (!reportedAsFailure)
            QCOMPARE(m_delegate.events, QStringList{QStringLiteral("need:0")});
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
        QVERIFY(!QFileInfo::exists(m_fixture.unpackedApp()));
        QCOMPARE(QDir(m_fixture.tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // Installing now does nothing.
        m_session->installUpdate();
        // Looked at without turning the event loop again, so this covers what the call itself
        // reports.
        QVERIFY(!m_delegate.events.join(u' ').contains(QLatin1String("finish:")));
    }

    void writableBundleIsReplacedAndRestarted()
    {
        readyPackage();
        m_session->installUpdate();
        // The new files are in place when the call returns. Ending the old process and starting
        // the new one happen afterwards, hence the waits below.
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Installed));
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.standIn()->state(), QProcess::NotRunning, 20000);
        QCOMPARE(m_fixture.standIn()->exitStatus(), QProcess::CrashExit);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), m_fixture.newExecutable());
        QVERIFY(QFileInfo::exists(m_fixture.appsFolder() + QStringLiteral("/Ravelo/share/readme.txt")));
        // The unpacked copy must be gone after an install, so that it cannot be taken for a fresh
        // one.
        QVERIFY(!QFileInfo::exists(m_fixture.unpackedApp()));
    }

    void installFromInsideTheOffer()
    {
        // The session is then asked to install while it is still inside its own callback, so it
        // must be fully ready before it makes the offer.
        m_delegate.installOnOffer = true;
        m_fixture.publishGoodPackage();
        runCheck();
        // No second call is needed: the install was done within the offer, before runCheck() saw
        // the event.
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Installed));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
    }

    void unwritableBundleCopiesThroughLauncherOnly()
    {
        QList<Launch> launches;
        // Denies access whatever the folder's real rights are, so the test also works for root,
        // who could write anywhere.
        m_session->setAccessProbe([](const QString&) { return false; });
        // Says that the rights were granted but runs nothing, which holds the moment between the
        // approval and the finished copy.
        m_session->setPrivilegedLauncher([&launches](const QString& path, const QStringList& arguments) {
            launches << Launch{path, arguments};
            return true;
        });
        readyPackage();
        m_session->installUpdate();
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:1"));
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches[0].path, QStringLiteral("/bin/sh"));
        // For "sh -c" the first argument after the command is $0, here the empty string, so the
        // unpacked application becomes $1 and the target folder $2. Paths passed this way need no
        // quoting. The source is removed only if the copy succeeded, and "--" keeps a path from
        // being read as an option.
        QCOMPARE(launches[0].arguments,
                 (QStringList{QStringLiteral("-c"), QStringLiteral("cp -Rf --preserve=mode -- \"$1\" \"$2\" && rm -rf -- \"$1\""),
                              QString(), m_fixture.unpackedApp(), m_fixture.appsFolder()}));
        // Nothing else happens until the copy is done: the application still runs.
        QTest::qWait(300);
        // The end was already reported as a success, yet the old application must not be stopped
        // before its replacement is complete.
        QCOMPARE(m_fixture.standIn()->state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(m_fixture.markerPath()));
        // Play the part of the administrator: run the recorded command.
        QCOMPARE(QProcess::execute(launches[0].path, launches[0].arguments), 0);
        // Nobody calls the session again: the finished copy alone has to set the restart going.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.standIn()->state(), QProcess::NotRunning, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), m_fixture.newExecutable());
    }

    void refusedRightsLeaveTheApplication()
    {
        m_session->setAccessProbe([](const QString&) { return false; });
        int calls = 0;
        // Refuses and counts, so the check below also shows that the user is not asked a second
        // time.
        m_session->setPrivilegedLauncher([&calls](const QString&, const QStringList&) {
            ++calls;
            return false;
        });
        readyPackage();
        m_session->installUpdate();
        QCOMPARE(calls, 1);
        QVERIFY(m_delegate.events.contains(QStringLiteral("fail:-1:Get root privilege failed!")));
        // The failure comes first and "finish:0" closes the list, even though the delegate cancels
        // the session in between.
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:0"));
        QVERIFY(m_session->state() != int(PZUpgradeSession::Installed));
        // Without a restart process nothing is left waiting that could stop the old application
        // later.
        QVERIFY(!m_session->restartProcess());
        QTest::qWait(300);
        QCOMPARE(m_fixture.standIn()->state(), QProcess::Running);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), QByteArray("#!/bin/sh\necho old\n"));
    }

    void probeWritable()
    {
        QVERIFY(PZUpgradeSession::probeWritable(m_fixture.appsFolder() + QStringLiteral("/Ravelo")));
        // A folder below a plain file cannot be written, not even by root.
        QVERIFY(PluginPackageFixture::writeFile(m_fixture.root() + QStringLiteral("/plain"), "x"));
        QVERIFY(!PZUpgradeSession::probeWritable(m_fixture.root() + QStringLiteral("/plain/Ravelo")));
        // Probing must leave no trace. Hidden entries are listed too, so a forgotten trial file
        // would show up beside the executable.
        QCOMPARE(QDir(m_fixture.appsFolder() + QStringLiteral("/Ravelo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("ravelo")});
    }

    void cancelReturnsToIdle()
    {
        m_fixture.publishGoodPackage();
        // Three seconds without an answer keep the session in Downloading long enough to be
        // cancelled there.
        m_fixture.setClientFile(QString::fromLatin1(UpgradeFixture::kPackageName), QJsonObject{{"delay_ms", 3000}});
        m_session->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->state(), int(PZUpgradeSession::Downloading), 20000);
        m_session->cancelUpdate();
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
        // Longer than the delay of 3000 ms, so a late answer would have arrived by now and must
        // have had no effect.
        QTest::qWait(3500);
        // Neither an offer nor a failure may follow: cancelling is not reported as an error.
        QCOMPARE(m_delegate.events, QStringList{QStringLiteral("need:1")});
        QVERIFY(!QFileInfo::exists(m_fixture.unpackedApp()));
    }
};

QTEST_GUILESS_MAIN(tst_PZUpgradeSession)
#include "tst_PZUpgradeSession.moc"
