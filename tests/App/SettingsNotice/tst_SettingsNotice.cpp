// The program started, signed in, over settings it cannot read (left by a run
// as another user) or over settings damaged on disk: the user is told on the
// screen, what can be read is kept, and no agent is set up anew over a
// registration that cannot be read.
#include "Support/RoadFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kPassword = QStringLiteral("demo-pass-settings");
constexpr int kWait = 60000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}  // namespace

class tst_SettingsNotice : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startDesktop());
        QVERIFY(startService(kPassword));
    }
    void cleanup() { stopProgram(); }

    void aDamagedFileIsToldAndWhatCanBeReadIsKept()
    {
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("damaged")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        const QByteArray stored = "[General]\nFirstInstall=1\nStartupMode=0\n[\xc3(\xff\x01]\nSpecificFolders=true\n";
        QVERIFY(writeFile(m_app->settingsFile(), stored));
        QVERIFY(m_app->start(m_service->baseURL()));

        const auto told = [](const AccessibleNode& n) { return n.shownText().contains(QLatin1String("was damaged")); };
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, told).path.isEmpty(), "the user was not told of the damaged settings");
        const QStringList copies = QDir(QFileInfo(m_app->settingsFile()).path()).entryList({QStringLiteral("Ravelo.conf.damaged-*")});
        QCOMPARE(copies.size(), 1);
        QVERIFY(find(nodes, told).shownText().contains(copies.first()));
        QSettings settings(m_app->settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("SpecificFolders")).toBool(), true);
    }

    void anUnreadableFileIsToldAndNoAgentIsSetUpOverIt()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("unreadable")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        const QByteArray stored = "[General]\nFirstInstall=1\nMacAgentName=Desk\nMacAgentId=agent-7\nMacAgentToken=token-7\n";
        QVERIFY(writeFile(m_app->settingsFile(), stored));
        QCOMPARE(::chmod(QFile::encodeName(m_app->settingsFile()).constData(), 0), 0);
        QVERIFY(m_app->start(m_service->baseURL()));
        QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty());

        const auto told = [](const AccessibleNode& n) {
            return n.shownText().contains(QLatin1String("cannot read its settings file"));
        };
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, told).path.isEmpty(), "the user was not told of the settings that cannot be read");
        // Signed in, a while on: the agent's set-up would be up by now.
        QTest::qWait(3000);
        QVERIFY2(find(screen(), window(QStringLiteral("Remote Agent"))).path.isEmpty(), "an agent is set up over the settings");
        m_app->stop();
        QCOMPARE(::chmod(QFile::encodeName(m_app->settingsFile()).constData(), 0600), 0);
        QFile file(m_app->settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsNotice)
#include "tst_SettingsNotice.moc"
