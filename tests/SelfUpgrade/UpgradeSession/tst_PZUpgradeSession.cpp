// The self-upgrade session against ravelo-service as a process: a newer
// signed package is found, downloaded, checked, and installed by the install
// helper into a stand-in prefix; bad packages are refused with nothing
// unpacked, and what the user's process could change between the check and
// the install never reaches the prefix.
#include "SelfUpgrade/UpgradeFixture.h"

#include "Helpers/Categories/TaskPrivilegedTask.h"
#include "SelfUpgrade/PZUpgradeSession.h"

#include <QDirIterator>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// Every file below `folder`, with its content.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    // A QMap hands out its keys sorted, so keys() can be compared with a literal list in whatever
    // order the disk returns the files. Folders are not recorded, so an empty one goes unnoticed
    // here.
    QMap<QString, QByteArray> files;
    // Hidden and System bring in dot files and dangling links too, so leftovers of an interrupted
    // install show up in a comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), PluginPackageFixture::readFile(path));
    }
    return files;
}

int fileMode(const QString& path)
{
    // lstat describes a link itself rather than its target. The mask 07777 keeps the set-id and
    // sticky bits, so a file with mode 04755 does not pass for 0755. A path that cannot be read
    // gives -1, which equals no real mode.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The default exit code of -1 stands for a run that gave no result. It differs from the 0, 2, 3
// and 4 the cases expect, so such a run cannot pass for one of them.
struct HelperRun {
    int exitCode = -1;
    QByteArray output;
};

HelperRun runHelper(const QString& helper, const QStringList& arguments)
{
    QProcess process;
    // Error output is merged into the normal output, so one readAll() gets everything the helper
    // said, for failure messages and for the search for its key complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(helper, arguments);
    // A helper that does not start, runs longer than 60 seconds or dies from a signal has no
    // usable exit code, so the defaults are returned.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAll()};
}

// Writes each callback down as a short string such as "need:1" or "wants:2.2.0", so a case can
// compare the whole order of calls at once. States and progress go into lists of their own and do
// not disturb that order.
class RecordingDelegate : public PZUpgradeSessionDelegate {
public:
    QStringList events;
    QList<int> states;
    QList<double> progress;
    // When set, the install is started from within the offer callback, while the session is still
    // on the call stack.
    bool installOnOffer = false;

    void upgradeSessionWantsToInstallUpdate(PZUpgradeSession* session, const QString& version) override
    {
        // Recorded before the install starts, so that "wants:" stands ahead of whatever events the
        // nested install adds.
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
        // A failure is answered by cancelling from within the callback. The cases that expect Idle
        // after a failure look at the state with this call already made.
        session->cancelUpdate();
    }
    void upgradeSessionDidChangeState(PZUpgradeSession*, int state) override { states << state; }
    void upgradeSessionDidChangeProgress(PZUpgradeSession*, double fraction) override { progress << fraction; }
    // Tells whether a check has come to its end. "need:1" does not count, because an offer or a
    // failure still has to follow it. The events of earlier checks count as well, so a second
    // check in one case needs an emptied delegate first.
    bool ended() const
    {
        for (const QString& e : events)
            if (e.startsWith(QLatin1String("fail:")) || e == QLatin1String("need:0") || e.startsWith(QLatin1String("wants:")))
                return true;
        return false;
    }
    bool failed() const
    {
        // The whole list is searched, not just its last entry, since "finish:0" follows the
        // failure when an install goes wrong.
        return std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith(QLatin1String("fail:")); });
    }
};

// One call of the privileged launcher, kept so that its exact arguments can be compared after the
// install.
struct Launch {
    QString path;
    QStringList arguments;
};

}  // namespace

class tst_PZUpgradeSession : public QObject {
    Q_OBJECT

private:
    // Started once for all cases and put back by init() before each of them.
    UpgradeFixture m_fixture;
    // The session holds a pointer to this object. It is declared ahead of m_session and so
    // outlives it, and init() assigns new contents in place, which leaves the address unchanged.
    RecordingDelegate m_delegate;
    std::unique_ptr<PZUpgradeSession> m_session;
    // The search path as it was at the start. One case puts a folder in front of it, and cleanup()
    // restores this value.
    QByteArray m_path = qgetenv("PATH");

    // Runs one check until the session has offered the package, refused it or failed.
    void runCheck()
    {
        // The result arrives through the delegate, and the wait below keeps the event loop running
        // until it does. A timeout leaves only this helper, not the case that called it, so
        // callers go on to check the outcome themselves.
        m_session->checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate.ended(), 20000);
    }

    void readyPackage()
    {
        m_fixture.publishGoodPackage();
        runCheck();
        // Guards the cases that build on this step: an install tried from another state would say
        // nothing about installing.
        QCOMPARE(m_session->state(), int(PZUpgradeSession::ReadyToInstall));
    }

private slots:
    // If this fails, Qt Test runs none of the cases.
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void init()
    {
        m_fixture.reset();
        // Emptied before each case, because ended() would otherwise be true at once from the
        // events of the case before.
        m_delegate = RecordingDelegate();
        m_session = std::make_unique<PZUpgradeSession>();
        QVERIFY(m_session->created());
        m_session->setDelegate(&m_delegate);
        m_fixture.prepare(m_session.get());
    }

    void cleanup()
    {
        // Qt Test runs cleanup() after a failed case too, so a changed PATH does not reach the
        // next one.
        qputenv("PATH", m_path);
        // A restart script left waiting by a failed case must not outlive it.
        if (QProcess* script = m_session->restartProcess()) {
            // kill() only sends the signal; waitForFinished() then blocks until the script is
            // really gone.
            script->kill();
            script->waitForFinished();
        }
        m_session.reset();
        m_fixture.stopStandIn();
    }

    void newerSignedPackageIsReady()
    {
        readyPackage();
        // The full list is compared, so an extra, missing or swapped callback fails the case just
        // as a wrong version does.
        QCOMPARE(m_delegate.events, (QStringList{QStringLiteral("need:1"), QStringLiteral("wants:2.2.0")}));
        QCOMPARE(m_delegate.states, (QList<int>{1, 2, 3}));
        QVERIFY(!m_delegate.progress.isEmpty());
        QCOMPARE(m_delegate.progress.last(), 1.0);
        // Equal neighbours are allowed: 0.5, 0.5, 1.0 passes, while 0.5, 0.4, 1.0 does not.
        QVERIFY(std::is_sorted(m_delegate.progress.begin(), m_delegate.progress.end()));
        QCOMPARE(m_session->packageVersion(), QStringLiteral("2.2.0"));
        // Package and signature wait for the helper; nothing unpacked is left, the version file is gone.
        QCOMPARE(QDir(m_fixture.tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QString::fromLatin1(UpgradeFixture::kPackageName), QStringLiteral("Ravelo-2.2.0.zip.sig")}));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("fault");
        // Separates the two ways to say no. True expects a "fail:" event; false expects a quiet
        // "need:0", because an offer that is not newer or does not fit this machine is no error.
        QTest::addColumn<bool>("reportedAsFailure");
        QTest::newRow("unsigned") << "unsigned" << true;
        QTest::newRow("signed by another key") << "wrong key" << true;
        QTest::newRow("signature of other bytes") << "other bytes" << true;
        QTest::newRow("truncated in transfer") << "truncated" << true;
        QTest::newRow("one byte shorter than announced") << "size" << true;
        // The digest is compared exactly, so the right digest in capital letters is refused as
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
        UpgradeFixture::Offer offer;
        // Starts out as the valid signature. Each row then changes one thing, in the offer, the
        // signature or the served files, so a refusal can be traced to that one fault.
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
        m_fixture.publishVersionFile(bytes, offer);
        m_fixture.publishFile(QString::fromLatin1(UpgradeFixture::kPackageName), bytes);
        if (fault != QLatin1String("unsigned"))
            m_fixture.publishFile(QStringLiteral("Ravelo-2.2.0.zip.sig"), signature);
        // The published file stays whole and only its delivery stops halfway: of 1000 bytes, 500
        // would arrive.
        if (fault == QLatin1String("truncated"))
            m_fixture.setClientFile(QString::fromLatin1(UpgradeFixture::kPackageName),
                                    QJsonObject{{"cut_after", bytes.size() / 2}});
        // Publishing under the same name again puts an empty file in place of the good version
        // file from above.
        if (fault == QLatin1String("empty version file"))
            m_fixture.publishFile(QStringLiteral("macagentver.txt"), QByteArray());
        if (fault == QLatin1String("no version file"))
            m_fixture.setClientFile(QStringLiteral("macagentver.txt"), QJsonObject{{"remove", true}});
        if (fault == QLatin1String("no package"))
            m_fixture.setClientFile(QString::fromLatin1(UpgradeFixture::kPackageName), QJsonObject{{"remove", true}});

        runCheck();
        // Compared with the expected flag instead of just verified, so a quiet refusal that turns
        // into an error fails too.
        QCOMPARE(m_delegate.failed(), reportedAsFailure);
        QVERIFY(!m_delegate.events.join(u' ').contains(QLatin1String("wants:")));
        if (!reportedAsFailure)
            QCOMPARE(m_delegate.events, QStringList{QStringLiteral("need:0")});
        // After a refusal of either kind the session has to be back where a new check can start.
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
        QCOMPARE(QDir(m_fixture.tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // Installing now does nothing.
        m_session->installUpdate();
        // An install that had begun would end in a "finish:" event, so its absence shows that the
        // call had no effect.
        QVERIFY(!m_delegate.events.join(u' ').contains(QLatin1String("finish:")));
    }

    // The whole prefix as `cmake --install` lays it out: the program, the
    // modules' folder exchanged whole, the shared files.
    void writableBundleIsReplacedAndRestarted()
    {
        readyPackage();
        m_session->installUpdate();
        // Checked without waiting: the install is over by the time installUpdate() returns. Ending
        // the old process and starting the new one happen later and are waited for below.
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Installed));
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.standIn()->state(), QProcess::NotRunning, 20000);
        // On Unix, QProcess reports death by a signal as CrashExit, and exitCode() then holds the
        // signal's number.
        QCOMPARE(m_fixture.standIn()->exitStatus(), QProcess::CrashExit);
        // Ended as a quit ends it, with the signal the program quits on, not killed outright.
        QCOMPARE(m_fixture.standIn()->exitCode(), SIGTERM);
        // The restart runs in a process of its own, so the marker is given its own time to appear.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), m_fixture.newExecutable());
        const QString prefix = m_fixture.prefix();
        // The prefix starts with lib/ravelo/ravelo-old.so. Its absence from this exact list shows
        // that the modules' folder was exchanged and not merged with the new one.
        QCOMPARE(filesBelow(prefix).keys(),
                 (QStringList{QStringLiteral("bin/ravelo"), QStringLiteral("lib/ravelo/ravelo-new.so"),
                              QStringLiteral("lib/ravelo/tools/ravelo-tool"), QStringLiteral("share/ravelo/readme.txt")}));
        // The exact mode is compared, so a file that others may write or that carries a set-id bit
        // fails as well.
        QCOMPARE(fileMode(m_fixture.installedExecutable()), 0755);
        QCOMPARE(fileMode(prefix + QStringLiteral("/share/ravelo/readme.txt")), 0644);
        // The tool in the subfolder has to keep its execute bit and the module beside that folder
        // must not gain one, so modes are not simply the same for the whole tree.
        QVERIFY(QFileInfo(prefix + QStringLiteral("/lib/ravelo/tools/ravelo-tool")).isExecutable());
        QVERIFY(!QFileInfo(prefix + QStringLiteral("/lib/ravelo/ravelo-new.so")).isExecutable());
        QCOMPARE(QDir(m_fixture.tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void installFromInsideTheOffer()
    {
        // Has to be set before the check, since the offer callback reads it the moment the package
        // is ready.
        m_delegate.installOnOffer = true;
        m_fixture.publishGoodPackage();
        runCheck();
        // runCheck() looks at the events again only once the offer callback has returned, and the
        // install has finished inside it.
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Installed));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
    }

    // The privileged step is the helper itself, given where the package lies;
    // nothing restarts before it has returned, and then only as the user.
    void unwritableBundleInstallsThroughLauncherOnly()
    {
        QList<Launch> launches;
        bool restartedBeforeAnswer = false;
        // Says no for each path, which sends the install down the privileged way even though the
        // test could write the prefix itself.
        m_session->setAccessProbe([](const QString&) { return false; });
        // The lambda refers to local variables of this case. That holds because the launcher is
        // called inside installUpdate() below, while they still exist.
        m_session->setPrivilegedLauncher([&](const QString& path, const QStringList& arguments) {
            launches << Launch{path, arguments};
            // Play the part of the administrator: run the helper as asked.
            const HelperRun run = runHelper(path, arguments);
            restartedBeforeAnswer = m_fixture.standIn()->state() != QProcess::Running;
            return run.exitCode == 0;
        });
        readyPackage();
        m_session->installUpdate();
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:1"));
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches[0].path, UpgradeFixture::testingHelper());
        // The order is what the helper reads by position: package, signature, prefix.
        QCOMPARE(launches[0].arguments, (QStringList{m_fixture.packagePath(), m_fixture.packagePath() + QStringLiteral(".sig"), m_fixture.prefix()}));
        QVERIFY(!restartedBeforeAnswer);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.standIn()->state(), QProcess::NotRunning, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), m_fixture.newExecutable());
    }

    // Whatever the user's processes do to the downloaded files while the
    // package waits for an answer, what is installed is what was signed.
    void changedAfterTheCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("files replaced") << "replace";
        QTest::newRow("set-id bits added") << "set-id";
        QTest::newRow("files replaced by links") << "link";
    }

    void changedAfterTheCheck()
    {
        QFETCH(QString, change);
        readyPackage();
        // A recognisable script: wherever these bytes turn up in the prefix, content from the
        // user's side got through.
        const QByteArray planted = "#!/bin/sh\necho planted\n";
        const QString outside = m_fixture.root() + QStringLiteral("/outside");
        QVERIFY(PluginPackageFixture::writeFile(outside, planted));
        // Every file the session left in the user's folder, and what it unpacked there, if anything.
        QDirIterator it(m_fixture.tmpFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // The names are collected first, because the loop below removes and recreates files in the
        // very folder being walked.
        QStringList files;
        while (it.hasNext())
            files << it.next();
        QVERIFY(!files.isEmpty());
        for (const QString& file : files) {
            if (change == QLatin1String("replace")) {
                // The package is replaced by a well-formed archive with the expected layout and
                // the higher version 9.0.0, so neither its format nor its version gives a reason
                // to refuse it. The signature file simply gets the planted text.
                const QByteArray bytes = file.endsWith(QLatin1String(".zip"))
                    ? PluginPackageFixture::zipArchive(m_fixture.root() + QStringLiteral("/planted.zip"),
                                                       {{"Ravelo/version", "9.0.0"}, {"Ravelo/bin/ravelo", planted}})
                    : planted;
                QVERIFY(PluginPackageFixture::writeFile(file, bytes));
            } else if (change == QLatin1String("set-id")) {
                // 06755 is set-user-id and set-group-id on top of 0755. The content stays as it
                // was, so the signature still matches.
                QCOMPARE(::chmod(QFile::encodeName(file).constData(), 06755), 0);
            } else {
                // The name has to be free first, since QFile::link() does not replace an existing
                // file. The new link then leads from the old name to the file outside.
                QVERIFY(QFile::remove(file));
                QVERIFY(QFile::link(outside, file));
            }
        }
        m_session->installUpdate();
        // Whatever the install started has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->restartProcess() || m_session->restartProcess()->state() == QProcess::NotRunning,
                                 20000);
        // Nothing set-id, no link and nothing planted anywhere in the prefix.
        QDirIterator installed(m_fixture.appsFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
        while (installed.hasNext()) {
            const QString path = installed.next();
            struct stat st;
            // lstat again, because stat would follow a planted link and report the harmless mode
            // of its target.
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
            QVERIFY2(!(st.st_mode & (S_ISUID | S_ISGID)), qPrintable(path));
            QVERIFY2(!S_ISLNK(st.st_mode), qPrintable(path));
            QVERIFY2(PluginPackageFixture::readFile(path) != planted, qPrintable(path));
        }
        if (change == QLatin1String("set-id")) {
            // The package itself is unchanged: installed, without the bits.
            QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:1"));
            QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), m_fixture.newExecutable());
        } else {
            // For replaced files and for links the install itself has to notice the change, as the
            // check had passed before it was made.
            QVERIFY(m_delegate.failed());
            QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:0"));
            QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
            QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), UpgradeFixture::oldExecutable());
            QCOMPARE(m_fixture.standIn()->state(), QProcess::Running);
        }
    }

    // A copy that fails is a failed upgrade: said, nothing restarted, the old
    // version whole, and the next check runs.
    void failedInstallIsReported_data()
    {
        QTest::addColumn<bool>("privileged");
        QTest::addColumn<UpgradeFixture::Block>("block");
        // Block says how far the install gets before it is stopped. With Early the old files are
        // still in place; with Late the modules have already been exchanged, so the old ones have
        // to be brought back.
        QTest::newRow("user's prefix") << false << UpgradeFixture::Block::Early;
        QTest::newRow("with administrator rights") << true << UpgradeFixture::Block::Early;
        QTest::newRow("after the modules were exchanged") << false << UpgradeFixture::Block::Late;
    }

    void failedInstallIsReported()
    {
        QFETCH(bool, privileged);
        QFETCH(UpgradeFixture::Block, block);
        if (privileged) {
            m_session->setAccessProbe([](const QString&) { return false; });
            // The real launcher, with an agent that grants the rights at once.
            QVERIFY(PluginPackageFixture::writeFile(m_fixture.root() + QStringLiteral("/agent/pkexec"), "#!/bin/sh\nexec \"$@\"\n"));
            // The interpreter has to read a script as well as being allowed to run it, so both
            // bits are set.
            QVERIFY(QFile::setPermissions(m_fixture.root() + QStringLiteral("/agent/pkexec"),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // The folder comes first, so its pkexec is found ahead of a real one, while the old
            // path stays behind it for the other programs.
            qputenv("PATH", QFile::encodeName(m_fixture.root()) + "/agent:" + m_path);
            m_session->setPrivilegedLauncher(&TaskPrivilegedTask::launchWithRootPrivilege);
        }
        m_fixture.blockInstall(block);
        // Taken after the block is in place, so whatever the block itself puts into the prefix
        // belongs to the expected state.
        const QMap<QString, QByteArray> before = filesBelow(m_fixture.prefix());
        readyPackage();
        m_session->installUpdate();
        QVERIFY(m_delegate.failed());
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:0"));
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
        // No restart script may exist at all: one that was merely waiting could still end the
        // running program later.
        QVERIFY(!m_session->restartProcess());
        QCOMPARE(m_fixture.standIn()->state(), QProcess::Running);
        QCOMPARE(filesBelow(m_fixture.prefix()), before);
        // filesBelow() does not see folders, so lib is listed separately to catch a staging or
        // backup folder left beside the modules, even an empty one.
        QCOMPARE(QDir(m_fixture.prefix() + QStringLiteral("/lib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ravelo")});

        // The old "fail:" event would make ended() true before the second check had done anything.
        // The session itself is kept, which shows that it can be used again after a failure.
        m_delegate = RecordingDelegate();
        m_fixture.unblockInstall();
        readyPackage();
        m_session->installUpdate();
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:1"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixture.markerPath()), 20000);
    }

    // The version that counts is the one the signed package states, whatever the version file says.
    void olderSignedVersionIsRefused_data()
    {
        QTest::addColumn<QByteArray>("signedVersion");
        QTest::newRow("older") << QByteArray("2.0.9");
        QTest::newRow("the running one") << QByteArray(UpgradeFixture::kRunningVersion);
        QTest::newRow("none") << QByteArray();
        // The numbers alone would be newer, but a version with other text in it is refused instead
        // of being cut down to 2.2.0.
        QTest::newRow("not a version") << QByteArray("2.2.0-final");
    }

    void olderSignedVersionIsRefused()
    {
        QFETCH(QByteArray, signedVersion);
        const QByteArray bytes = m_fixture.package(signedVersion);
        // The version file is written for these very bytes and the signature is valid, so only the
        // version inside the package is left as a reason to refuse.
        m_fixture.publishVersionFile(bytes, UpgradeFixture::Offer());
        m_fixture.publishFile(QString::fromLatin1(UpgradeFixture::kPackageName), bytes);
        m_fixture.publishFile(QStringLiteral("Ravelo-2.2.0.zip.sig"), m_fixture.sign(bytes));
        runCheck();
        // Reported as a failure and not as "need:0": the version file promised an upgrade that the
        // signed package does not hold.
        QVERIFY(m_delegate.failed());
        QVERIFY(!m_delegate.events.join(u' ').contains(QLatin1String("wants:")));
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
        m_session->installUpdate();
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), UpgradeFixture::oldExecutable());
        QCOMPARE(QDir(m_fixture.tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Root's own checks, with nothing of the session's: the signature under
    // the built-in key, the version against its own, the layout.
    void helperChecksOnItsOwn_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QByteArray>("signedVersion");
        QTest::addColumn<QString>("fault");
        // The helper's answers as used here: 0 for installed, 2 for a prefix that does not exist,
        // 3 for a package it does not accept, and 4 for a version that is not newer than its own.
        QTest::addColumn<int>("exitCode");
        const QString testing = UpgradeFixture::testingHelper();
        const QString shipped = UpgradeFixture::shippedHelper();
        QTest::newRow("test build takes the environment's key") << testing << QByteArray("2.2.0") << "" << 0;
        QTest::newRow("shipped build ignores the environment's key") << shipped << QByteArray("2.2.0") << "" << 3;
        QTest::newRow("older than its own version") << testing << QByteArray("2.0.9") << "" << 4;
        // Equal is not enough. With its own version at 2.1, the helper takes 2.2.0 and turns down
        // both 2.0.9 and 2.1.
        QTest::newRow("its own version") << testing << QByteArray("2.1") << "" << 4;
        QTest::newRow("signed by another key") << testing << QByteArray("2.2.0") << "other key" << 3;
        QTest::newRow("outside the installed layout") << testing << QByteArray("2.2.0") << "layout" << 3;
        QTest::newRow("package is a link") << testing << QByteArray("2.2.0") << "link" << 3;
        QTest::newRow("no prefix") << testing << QByteArray("2.2.0") << "no prefix" << 2;
        // Its work is done in a private folder of its own, never in the
        // user's folder beside the package, where the user's processes could
        // change it between the check and the install.
        QTest::newRow("package in a folder it may not write") << testing << QByteArray("2.2.0") << "read-only" << 0;
    }

    void helperChecksOnItsOwn()
    {
        QFETCH(QString, helper);
        QFETCH(QByteArray, signedVersion);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QByteArray bytes = m_fixture.package(signedVersion);
        // The archive is later signed with the accepted key, states a newer version and holds the
        // program. Only the entry under etc lies outside the layout, so a good signature does not
        // excuse a bad path.
        if (fault == QLatin1String("layout"))
            bytes = PluginPackageFixture::zipArchive(m_fixture.root() + QStringLiteral("/layout.zip"),
                                                     {{"Ravelo/version", "2.2.0"}, {"Ravelo/bin/ravelo", "x"}, {"Ravelo/etc/sudoers", "x"}});
        const QString work = m_fixture.root() + QStringLiteral("/helper");
        // The method runs once per row, so files of the row before are cleared away. The folder is
        // not made again here: writeFile() below has to create it.
        QDir(work).removeRecursively();
        const QString package = work + QStringLiteral("/p.zip");
        QVERIFY(PluginPackageFixture::writeFile(package, bytes));
        QVERIFY(PluginPackageFixture::writeFile(package + QStringLiteral(".sig"),
                                                fault == QLatin1String("other key") ? m_fixture.otherKey().sign(bytes)
                                                                                    : m_fixture.sign(bytes)));
        QString given = package;
        // Only the package is a link. The signature is copied to the matching name as a plain
        // file, so the refusal cannot come from a missing signature.
        if (fault == QLatin1String("link")) {
            given = work + QStringLiteral("/link.zip");
            QVERIFY(QFile::link(package, given));
            QVERIFY(QFile::copy(package + QStringLiteral(".sig"), given + QStringLiteral(".sig")));
        }
        const QString prefix = fault == QLatin1String("no prefix") ? work + QStringLiteral("/none") : m_fixture.prefix();
        const QMap<QString, QByteArray> before = filesBelow(m_fixture.prefix());
        // Without the variable, the row for the shipped build would pass without showing that the
        // key in the environment is ignored.
        QVERIFY(qEnvironmentVariableIsSet("RAVELO_SIGNING_PUBLIC_KEY"));
        if (fault == QLatin1String("read-only"))
            QCOMPARE(::chmod(QFile::encodeName(work).constData(), 0555), 0);
        const HelperRun run = runHelper(helper, {given, given + QStringLiteral(".sig"), prefix});
        // Given back before the first check that could leave the method, since a folder that
        // stayed read-only could not be emptied for the next row.
        if (fault == QLatin1String("read-only"))
            QCOMPARE(::chmod(QFile::encodeName(work).constData(), 0755), 0);
        QVERIFY2(run.exitCode == exitCode, run.output.constData());
        if (exitCode == 0) {
            QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), m_fixture.newExecutable());
        } else {
            QCOMPARE(filesBelow(m_fixture.prefix()), before);
            // A bad signature also ends with 3, so the message is needed to tell that this build
            // had no key to check with.
            if (helper == UpgradeFixture::shippedHelper())
                QVERIFY2(run.output.contains("no signing public key"), run.output.constData());
        }
    }

    void refusedRightsLeaveTheApplication()
    {
        m_session->setAccessProbe([](const QString&) { return false; });
        int calls = 0;
        m_session->setPrivilegedLauncher([&calls](const QString&, const QStringList&) {
            ++calls;
            return false;
        });
        readyPackage();
        m_session->installUpdate();
        // Exactly one request: a user who says no is not asked a second time.
        QCOMPARE(calls, 1);
        QVERIFY(m_delegate.events.contains(QStringLiteral("fail:-1:Get root privilege failed!")));
        QCOMPARE(m_delegate.events.last(), QStringLiteral("finish:0"));
        QVERIFY(m_session->state() != int(PZUpgradeSession::Installed));
        QVERIFY(!m_session->restartProcess());
        QTest::qWait(300);
        QCOMPARE(m_fixture.standIn()->state(), QProcess::Running);
        QCOMPARE(PluginPackageFixture::readFile(m_fixture.installedExecutable()), UpgradeFixture::oldExecutable());
    }

    void probeWritable()
    {
        QVERIFY(PZUpgradeSession::probeWritable(m_fixture.prefix()));
        // A folder below a plain file cannot be written, not even by root.
        QVERIFY(PluginPackageFixture::writeFile(m_fixture.root() + QStringLiteral("/plain"), "x"));
        QVERIFY(!PZUpgradeSession::probeWritable(m_fixture.root() + QStringLiteral("/plain")));
        // The probe must leave no trace: a trial file still lying in the prefix, hidden or not,
        // would appear in this list.
        QCOMPARE(filesBelow(m_fixture.prefix()).keys(),
                 (QStringList{QStringLiteral("bin/ravelo"), QStringLiteral("lib/ravelo/ravelo-old.so")}));
    }

    void cancelReturnsToIdle()
    {
        m_fixture.publishGoodPackage();
        // The package is held back for three seconds, which keeps the session in Downloading long
        // enough to be seen and cancelled there.
        m_fixture.setClientFile(QString::fromLatin1(UpgradeFixture::kPackageName), QJsonObject{{"delay_ms", 3000}});
        m_session->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->state(), int(PZUpgradeSession::Downloading), 20000);
        m_session->cancelUpdate();
        QCOMPARE(m_session->state(), int(PZUpgradeSession::Idle));
        // Longer than the 3000 ms delay, so the held-back answer falls due within the pause and
        // would show up as a further event if the session still listened.
        QTest::qWait(3500);
        QCOMPARE(m_delegate.events, QStringList{QStringLiteral("need:1")});
        QVERIFY(!QFileInfo::exists(m_fixture.tmpFolder() + QStringLiteral("/unpacked")));
    }
};

// Runs with a QCoreApplication, which has the event loop the waits need but requires no display.
QTEST_GUILESS_MAIN(tst_PZUpgradeSession)
#include "tst_PZUpgradeSession.moc"
