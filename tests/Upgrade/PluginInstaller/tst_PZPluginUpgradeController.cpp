/*
 * Runs the plug-in upgrade controller from start to finish against a local service process, which
 * hands out a configuration, a package and its signature. The home folder and signing key are set
 * up once, before a controller is made; the home, the served files and the log are emptied again
 * before each test or row. A test therefore publishes its files first, then alters single answers,
 * and then starts the controller. Runs go on in the event loop after the start returns, so tests
 * wait for the controller to become idle before they look at the disk and the log. Refusals are
 * proved by comparing the home folder before and after.
 */
#include "Support/LocalServiceStart.h"
#include "Support/PluginPackageFixture.h"
#include "Support/PrivateHome.h"
#include "Support/ServiceProcess.h"
#include "Platform/SignatureCheck.h"
#include "Upgrade/PZPluginUpgradeController.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace PluginPackageFixture;

namespace {

// The same name goes into the configuration and into the bundle's Info.plist; an installed plug-in
// counts as present only when the two agree.
const QString kPluginName = QStringLiteral("Plenzo Meet Plugin");
const QByteArray kAppName = "PlenzoMeet.app";
const QByteArray kBundleName = "oVelaApplicationPlugin.plugin";
// The package name has to match the file published by serve(), and the folder has to match
// installedApp().
const QByteArray kRecord = "application_pkg:PlenzoMeet.zip;application_folder:Plenzo/Meet;"
                           "application_ver:3.2;application_name:"
    + kAppName;

// Every item below the root except the temporary folder: path -> type and content.
QMap<QString, QByteArray> snapshot(const QString& root, const QString& excluded)
{
    // The map is sorted by path, so two snapshots compare equal whatever order the folders were
    // listed in.
    QMap<QString, QByteArray> items;
    // Hidden entries matter because the plug-in and data folders lie below names starting with a
    // dot, and the System flag also brings in links whose target is gone. Links to folders are
    // listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The added slash keeps the exclusion to the folder and its contents: a neighbour such as
        // "tmp-old" beside "tmp" stays in the snapshot.
        if (path == excluded || path.startsWith(excluded + u'/'))
            continue;
        const QFileInfo info(path);
        QByteArray value;
        // Links are tested first because isDir() follows them, and a link to a folder would
        // otherwise pass for the folder itself.
        if (info.isSymLink())
            value = "link " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            value = "dir";
        else
            value = "file " + QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
        // Keys are relative to the root and keep their leading slash, as in "/.mozilla/plugins".
        items.insert(path.mid(root.size()), value);
    }
    return items;
}

// Returns false when the time runs out and leaves the failing to the caller, whose QVERIFY then
// names the place. The controller works in this thread's event loop, so simply sleeping here would
// never let a run end.
bool waitUntilIdle(PZPluginUpgradeController& controller, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (controller.isBeUpgradeing() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass delivers what the last step of the run has queued. The state is then asked
    // again, not assumed.
    QCoreApplication::processEvents();
    return !controller.isBeUpgradeing();
}

}  // namespace

class tst_PZPluginUpgradeController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void installsMissingPlugin();
    void refusesAndChangesNothingOutsideTmp_data();
    void refusesAndChangesNothingOutsideTmp();
    void stalledDownloadEndsRunAndNextCheckRetries();
    void isNeedUpgrade_data();
    void isNeedUpgrade();
    void meetApplicationRunning();
    void timerRunsOneCheckAtOnce();
    void installScriptRunsOnlySigned_data();
    void installScriptRunsOnlySigned();

private:
    void serve(const QByteArray& config, const QByteArray& package, const QByteArray& signature);
    // Sets how the service answers one "/client/" file ({"status", "cut_after", "stall", "remove"}).
    void answer(const QString& name, QJsonObject behaviour);
    std::unique_ptr<PZPluginUpgradeController> makeController();
    // Depends on the private home set in initTestCase(). The configuration's "Plenzo/Meet" ends up
    // below this folder.
    QString dataFolder() const { return m_root + QStringLiteral("/home/.local/share"); }
    QString tmpFolder() const { return dataFolder() + QStringLiteral("/Ravelo/tmp"); }
    QString installedApp() const { return dataFolder() + QStringLiteral("/Plenzo/Meet/") + QString::fromLatin1(kAppName); }
    QString linkPath() const { return m_root + QStringLiteral("/home/.mozilla/plugins/") + QString::fromLatin1(kBundleName); }
    QByteArray goodPackage();

    // Declared first and so destroyed last: the service, the driver and the log are gone before
    // their folder is removed.
    QTemporaryDir m_dir;
    QString m_root;
    SigningKey m_key;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<TracerLog> m_log;
};

void tst_PZPluginUpgradeController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_key.isValid());
    m_root = m_dir.path();
    // Has to come before the first controller, so that the paths it works with lie in the private
    // home and not in that of the person running the tests.
    usePrivateHome(m_root + QStringLiteral("/home"));
    // Packages here are signed with m_key, so its public half is handed over through the
    // environment, and the signature check must be told to accept a key from there.
    qputenv("RAVELO_SIGNING_PUBLIC_KEY", m_key.publicKeyBase64());
    SignatureCheck::allowEnvironmentKey();
    m_log = std::make_unique<TracerLog>(m_root + QStringLiteral("/trace.log"));
    QVERIFY(startLocalService(m_service, m_root + QStringLiteral("/service"), m_driver));
}

// Also runs before each data row, so no row sees an installed plug-in, a served file or a log line
// of the row before.
void tst_PZPluginUpgradeController::init()
{
    QDir(m_root + QStringLiteral("/home")).removeRecursively();
    QDir(m_root + QStringLiteral("/system-plugins")).removeRecursively();
    QDir().mkpath(m_root + QStringLiteral("/home"));
    // Removal takes back the published files themselves, so a test that forgets to publish one
    // gets a failed download and not old bytes.
    for (const char* name : {"RaveloApp_config.json", "PlenzoMeet.zip", "PlenzoMeet.zip.sig"})
        answer(QString::fromLatin1(name), QJsonObject{{"remove", true}});
    m_log->clear();
}

QByteArray tst_PZPluginUpgradeController::goodPackage()
{
    // The scratch archive is rewritten on each call and only its bytes are used. It lies beside
    // the home folder, so it does not appear in the snapshots.
    return zipArchive(m_root + QStringLiteral("/scratch.zip"), meetApplicationEntries(kAppName, kBundleName, kPluginName));
}

void tst_PZPluginUpgradeController::serve(const QByteArray& config, const QByteArray& package, const QByteArray& signature)
{
    // The bytes travel as base64 because a JSON string cannot hold arbitrary binary data. A failed
    // comparison leaves just this lambda, but the test is still marked as failed.
    const auto put = [this](const char* name, const QByteArray& bytes) {
        const QJsonObject answer = m_driver.call(QStringLiteral("driver.setClientFile"),
                                                 {{"name", QString::fromLatin1(name)}, {"data", QString::fromLatin1(bytes.toBase64())}});
        // A reply without a numeric code reads as -1, so a call that got no proper answer fails as
        // well.
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(-1), 0);
    };
    put("RaveloApp_config.json", config);
    put("PlenzoMeet.zip", package);
    put("PlenzoMeet.zip.sig", signature);
}

// Takes the object by value because the file name is added to it. An object with nothing but the
// name brings back plain delivery, which the retry after a stall relies on.
void tst_PZPluginUpgradeController::answer(const QString& name, QJsonObject behaviour)
{
    behaviour.insert(QStringLiteral("name"), name);
    const QJsonObject result = m_driver.call(QStringLiteral("driver.setClientFile"), behaviour);
    QCOMPARE(result.value(QStringLiteral("code")).toInt(-1), 0);
}

std::unique_ptr<PZPluginUpgradeController> tst_PZPluginUpgradeController::makeController()
{
    auto controller = std::make_unique<PZPluginUpgradeController>();
    // The user's folder comes first. The link is created there, and a bundle name found there
    // hides the same name in the second folder.
    controller->setPluginFolders({m_root + QStringLiteral("/home/.mozilla/plugins"), m_root + QStringLiteral("/system-plugins")});
    return controller;
}

void tst_PZPluginUpgradeController::installsMissingPlugin()
{
    const QByteArray package = goodPackage();
    // The signature is made from the very bytes that are served; building the archive a second
    // time for it could give different ones.
    serve(configText(kPluginName, scrambleRecord(kRecord)), package, m_key.sign(package));
    // An older copy in the home folder's Applications goes once the new one is in.
    QVERIFY(writeFile(m_root + QStringLiteral("/home/Applications/") + kAppName + QStringLiteral("/old"), "old"));

    auto controller = makeController();
    QVERIFY(controller->startUpgrade());
    // The start returns while the run is still under way, so nothing on disk can be judged until
    // the wait below is over.
    QVERIFY(controller->isBeUpgradeing());
    QVERIFY(waitUntilIdle(*controller));

    const QFileInfo link(linkPath());
    QVERIFY2(link.isSymLink(), m_log->text().constData());
    // The plug-in is linked and not copied: the browser folder points into the installed
    // application, so the two cannot drift apart.
    QCOMPARE(link.symLinkTarget(), installedApp() + QStringLiteral("/Contents/Frameworks/") + kBundleName);
    // exists() follows the link, which shows that the target is really there. The check for a link
    // above would pass on a dangling one too.
    QVERIFY(QFileInfo::exists(linkPath() + QStringLiteral("/Contents/Info.plist")));
    QCOMPARE(readFile(installedApp() + QStringLiteral("/Contents/Frameworks/") + kBundleName + QStringLiteral("/Contents/MacOS/plugin")),
             QByteArray(4096, 'p'));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/home/Applications/") + kAppName));
    // Nothing is left in the temporary folder.
    QCOMPARE(QDir(tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The next check finds the plug-in and asks for no package (which would now fail).
    answer(QStringLiteral("PlenzoMeet.zip"), {{"status", 500}});
    // The first run fetched files as well, so its lines must go before the absence of a message
    // can mean anything.
    m_log->clear();
    QVERIFY(controller->startUpgrade());
    QVERIFY(waitUntilIdle(*controller));
    QVERIFY(m_log->contains("needn't upgrade"));
    // The package would now be answered with status 500 and leave this message, so its absence
    // shows that no package was requested.
    QVERIFY(!m_log->contains("statusCode != 200"));
}

// The mode says how refusesAndChangesNothingOutsideTmp() spoils the package or its delivery.
// "good" leaves both alone, so in those rows the configuration is the one thing that can stop the
// run.
void tst_PZPluginUpgradeController::refusesAndChangesNothingOutsideTmp_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("logLine");

    const QByteArray config = configText(kPluginName, scrambleRecord(kRecord));
    QTest::newRow("wrong signature") << config << "wrong-signature" << QByteArray("install package signature check failed");
    QTest::newRow("signature by another key") << config << "other-key" << QByteArray("install package signature check failed");
    // Just the start of the message is matched, as the rest depends on how the broken transfer is
    // reported.
    QTest::newRow("truncated download") << config << "truncated" << QByteArray("error=");
    QTest::newRow("signature missing") << config << "no-signature" << QByteArray("HttpConnection statusCode != 200");
    QTest::newRow("package missing") << config << "no-package" << QByteArray("HttpConnection statusCode != 200");
    QTest::newRow("archive with a ../ entry") << config << "escaping-entry" << QByteArray("install package can't be unzipped.");
    QTest::newRow("archive without the application") << config << "other-name"
                                                     << QByteArray("install package unzipped to incorrect path.");
    QTest::newRow("malformed scrambled field") << configText(kPluginName, "0a01zz") << "good"
                                               << QByteArray("*** ERROR ****** >failed.< *************");
    QTest::newRow("application name of two dots")
        << configText(kPluginName, scrambleRecord("application_pkg:PlenzoMeet.zip;application_folder:Plenzo;application_name:.."))
        << "good" << QByteArray("*** ERROR ****** >failed.< *************");
    // From ".local/share" the folder "../.." leads back to the home folder, so the application
    // would land directly in it.
    QTest::newRow("folder climbing out")
        << configText(kPluginName, scrambleRecord("application_pkg:PlenzoMeet.zip;application_folder:../..;application_name:PlenzoMeet.app"))
        << "good" << QByteArray("*** ERROR ****** >failed.< *************");
    QTest::newRow("configuration 404") << QByteArray() << "no-config" << QByteArray("HttpConnection statusCode != 200");
    // The bytes ff and fe never occur in UTF-8, so the text is refused before it is parsed as
    // JSON. The file name in the message differs from that of the served file and is matched as
    // logged.
    QTest::newRow("configuration not UTF-8") << QByteArray("{\"os_mac\":\xff\xfe}") << "good"
                                             << QByteArray("HttpConnection read PlenzoApp_config.json failed!");
}

void tst_PZPluginUpgradeController::refusesAndChangesNothingOutsideTmp()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, mode);
    QFETCH(QByteArray, logLine);

    QByteArray package = goodPackage();
    QByteArray signature = m_key.sign(package);
    if (mode == QLatin1String("wrong-signature")) {
        // A genuine signature by the right key, but over one byte more than the package has.
        signature = m_key.sign(package + "x");
    } else if (mode == QLatin1String("other-key")) {
        SigningKey other;
        signature = other.sign(package);
    } else if (mode == QLatin1String("truncated")) {
    } else if (mode == QLatin1String("escaping-entry")) {
        auto entries = meetApplicationEntries(kAppName, kBundleName, kPluginName);
        // Counted from the temporary folder, the first entry would land in ".local" and the second
        // in "Ravelo". Both places are inside the snapshot, so an escaped file would show up
        // there.
        entries.append(qMakePair(QByteArray("../../../escaped.txt"), QByteArray("out")));
        entries.append(qMakePair(kAppName + "/../../escaped-too.txt", QByteArray("out")));
        package = zipArchive(m_root + QStringLiteral("/scratch.zip"), entries);
        // Signed anew, so the signature check passes and the archive itself has to be the reason
        // for the refusal.
        signature = m_key.sign(package);
    } else if (mode == QLatin1String("other-name")) {
        package = zipArchive(m_root + QStringLiteral("/scratch.zip"), meetApplicationEntries("Other.app", kBundleName, kPluginName));
        signature = m_key.sign(package);
    }
    serve(config, package, signature);
    // Must follow serve(), which publishes the complete file. Half of the package arrives while
    // its signature stays correct for the whole.
    if (mode == QLatin1String("truncated"))
        answer(QStringLiteral("PlenzoMeet.zip"), {{"cut_after", package.size() / 2}});
    if (mode == QLatin1String("no-signature"))
        answer(QStringLiteral("PlenzoMeet.zip.sig"), {{"remove", true}});
    if (mode == QLatin1String("no-package"))
        answer(QStringLiteral("PlenzoMeet.zip"), {{"status", 404}});
    if (mode == QLatin1String("no-config"))
        answer(QStringLiteral("RaveloApp_config.json"), {{"remove", true}});

    // An earlier install whose plug-in link is gone, and an older copy: both must survive a refusal.
    QVERIFY(writeFile(installedApp() + QStringLiteral("/Contents/Info.plist"), "earlier"));
    QVERIFY(writeFile(m_root + QStringLiteral("/home/Applications/") + kAppName + QStringLiteral("/old"), "old"));
    // A file of someone else's in the plug-in folder, which a refused run must not touch either.
    QVERIFY(writeFile(m_root + QStringLiteral("/home/.mozilla/plugins/unrelated.so"), "so"));
    auto controller = makeController();
    QVERIFY(controller->startUpgrade());
    // Taken after the start, so what the start itself creates is in both snapshots. The event loop
    // has not turned since then, so no answer from the service has been handled yet.
    const QMap<QString, QByteArray> before = snapshot(m_root + QStringLiteral("/home"), tmpFolder());

    QVERIFY(waitUntilIdle(*controller));
    QVERIFY2(m_log->contains(logLine), m_log->text().constData());
    QCOMPARE(snapshot(m_root + QStringLiteral("/home"), tmpFolder()), before);
    // Asks for a link and not for existence, since a dangling link would count as not existing.
    QVERIFY(!QFileInfo(linkPath()).isSymLink());
    // Downloaded code does not stay behind.
    QVERIFY(!QFileInfo::exists(tmpFolder() + QStringLiteral("/PlenzoMeet.zip")));
    QVERIFY(!QFileInfo::exists(tmpFolder() + QStringLiteral("/") + kAppName));
}

void tst_PZPluginUpgradeController::stalledDownloadEndsRunAndNextCheckRetries()
{
    const QByteArray package = goodPackage();
    serve(configText(kPluginName, scrambleRecord(kRecord)), package, m_key.sign(package));
    // The service sends 100 bytes and then falls silent without finishing, so no error arrives and
    // only the controller's own timeout can end the run.
    answer(QStringLiteral("PlenzoMeet.zip"), {{"cut_after", 100}, {"stall", true}});

    auto controller = makeController();
    controller->setStallTimeout(500);
    QVERIFY(controller->startUpgrade());
    // The limit is ten times the stall timeout of 500 ms: enough for a slow machine, yet short
    // enough to show that the run does not hang.
    QVERIFY(waitUntilIdle(*controller, 5000));
    QVERIFY2(m_log->contains("error=no data for 500 ms"), m_log->text().constData());
    QVERIFY(!QFileInfo(linkPath()).isSymLink());

    // Plain delivery again, with the same controller: the stalled run must leave nothing behind
    // that blocks the next one.
    answer(QStringLiteral("PlenzoMeet.zip"), {});
    QVERIFY(controller->startUpgrade());
    QVERIFY(waitUntilIdle(*controller));
    QVERIFY2(QFileInfo(linkPath()).isSymLink(), m_log->text().constData());
}

void tst_PZPluginUpgradeController::isNeedUpgrade_data()
{
    QTest::addColumn<QString>("userEntry");    // in the user's plug-in folder, empty for none
    QTest::addColumn<QString>("userName");     // its WebPluginName
    QTest::addColumn<QString>("systemEntry");  // in the system plug-in folder
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<bool>("needed");

    const QString name = kPluginName;
    QTest::newRow("nothing installed") << ""
                                       << ""
                                       << ""
                                       << "" << true;
    QTest::newRow("user folder") << "oVelaApplicationPlugin.plugin" << name << ""
                                 << "" << false;
    // The marker in the bundle name is matched without regard to case, whereas the extension is
    // not: ".Plugin" in a later row does not count as installed.
    QTest::newRow("system folder, other case of the name") << ""
                                                           << ""
                                                           << "MyOVELAApplication.plugin" << name << false;
    QTest::newRow("another plug-in name") << "oVelaApplicationPlugin.plugin"
                                          << "Other"
                                          << ""
                                          << "" << true;
    QTest::newRow("name without the marker") << "MeetPlugin.plugin" << name << ""
                                             << "" << true;
    QTest::newRow("extension in other case") << "oVelaApplicationPlugin.Plugin" << name << ""
                                             << "" << true;
    // Entries are remembered by bundle name. The user's copy has the wrong plug-in name, and the
    // system copy of the same bundle name is then skipped although its name would fit, so an
    // upgrade is needed.
    QTest::newRow("entry seen in the user folder is not looked at again")
        << "oVelaApplicationPlugin.plugin"
        << "Other"
        << "oVelaApplicationPlugin.plugin" << name << true;
}

void tst_PZPluginUpgradeController::isNeedUpgrade()
{
    QFETCH(QString, userEntry);
    QFETCH(QString, userName);
    QFETCH(QString, systemEntry);
    QFETCH(QString, systemName);
    QFETCH(bool, needed);
    // An empty entry name means that nothing is placed in that folder.
    if (!userEntry.isEmpty())
        QVERIFY(writeFile(m_root + "/home/.mozilla/plugins/" + userEntry + "/Contents/Info.plist",
                          infoPlist(QStringLiteral("WebPluginName"), userName)));
    if (!systemEntry.isEmpty())
        QVERIFY(writeFile(m_root + "/system-plugins/" + systemEntry + "/Contents/Info.plist",
                          infoPlist(QStringLiteral("WebPluginName"), systemName)));
    auto controller = makeController();
    // The configuration is handed over directly, without a download, because the check needs the
    // plug-in name to look for.
    QVERIFY(controller->parseConfig(QString::fromLatin1(configText(kPluginName, scrambleRecord(kRecord)))));
    QCOMPARE(controller->isNeedUpgrade(), needed);
}

void tst_PZPluginUpgradeController::meetApplicationRunning()
{
    // A process running from a bundle with the meet application's identifier.
    const QString bundle = m_root + QStringLiteral("/home/Running/Meet.app");
    QVERIFY(writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                      infoPlist(QStringLiteral("CFBundleIdentifier"), QStringLiteral("rur.edided.izur"))));
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/meet");
    // A copy of a system program makes a real process whose executable lies inside the bundle,
    // next to the Info.plist that identifies it.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), executable));
    QProcess meet;
    // Sleeps far longer than the checks take, so it cannot end by itself between them; the test
    // kills it.
    meet.start(executable, {QStringLiteral("30")});
    QVERIFY(meet.waitForStarted());

    serve(configText(kPluginName, scrambleRecord(kRecord)), goodPackage(), QByteArray());
    auto controller = makeController();
    QVERIFY(controller->isApplicationAlive());
    // The start is refused at once. The missing connection below shows that not even the
    // configuration was requested.
    QVERIFY(!controller->startUpgrade());
    QVERIFY(!controller->isBeUpgradeing());
    QVERIFY(m_log->contains("Plenzo application is alive, quit upgrade"));
    QVERIFY(!controller->httpConnection());

    meet.kill();
    // Waiting collects the ended process, so that it is not still in the process list when the
    // controller looks again.
    meet.waitForFinished();
    QVERIFY(!controller->isApplicationAlive());
}

void tst_PZPluginUpgradeController::installScriptRunsOnlySigned_data()
{
    QTest::addColumn<QString>("signature");
    QTest::addColumn<bool>("runs");
    QTest::newRow("signed") << "raw" << true;
    QTest::newRow("signed, as base64 text") << "base64" << true;
    QTest::newRow("signature over other bytes") << "other bytes" << false;
    QTest::newRow("another key") << "other key" << false;
    QTest::newRow("no signature") << "missing" << false;
    QTest::newRow("empty signature") << "empty" << false;
}

void tst_PZPluginUpgradeController::installScriptRunsOnlySigned()
{
    QFETCH(QString, signature);
    QFETCH(bool, runs);
    const QString folder = m_root + QStringLiteral("/script-run");
    // Lies outside the home folder, which init() empties, so leftovers of the row before have to
    // be removed here.
    QDir(folder).removeRecursively();
    const QString install = folder + QStringLiteral("/install");
    const QString tmp = folder + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(install) && QDir().mkpath(tmp));
    const QString script = tmp + QStringLiteral("/install.sh");
    // The script writes its two arguments' effect into a marker: the first is the folder it writes
    // to, the second is echoed. One file thus shows both that it ran and what it was given.
    const QByteArray text = "#!/bin/sh\necho ran > \"$1/marker\"\necho \"$2\" >> \"$1/marker\"\n";
    QVERIFY(writeFile(script, text));
    const QString signaturePath = script + QStringLiteral(".sig");
    if (signature == QLatin1String("raw")) {
        QVERIFY(writeFile(signaturePath, m_key.sign(text)));
    } else if (signature == QLatin1String("base64")) {
        // The closing newline is part of the case: a signature kept as a line of text must be
        // accepted too.
        QVERIFY(writeFile(signaturePath, m_key.sign(text).toBase64() + '\n'));
    } else if (signature == QLatin1String("other bytes")) {
        // The key is right but the signed text has one more line, so the signature does not fit
        // the script on disk.
        QVERIFY(writeFile(signaturePath, m_key.sign(text + "rm -rf \"$1\"\n")));
    } else if (signature == QLatin1String("other key")) {
        SigningKey other;
        QVERIFY(other.isValid());
        QVERIFY(writeFile(signaturePath, other.sign(text)));
    } else if (signature == QLatin1String("empty")) {
        QVERIFY(writeFile(signaturePath, QByteArray()));
    }
    // The install folder is still empty, so this is an empty map and any file made by a refused
    // script would break the comparison.
    const QMap<QString, QByteArray> before = snapshot(install, tmp);

    auto controller = makeController();
    QCOMPARE(controller->runInstllScript(script, install, tmp), runs);
    if (runs) {
        // Two echoes give two lines, for example "ran" and then the path of the temporary folder,
        // each with its newline. The path is compared in the file system's encoding, as the shell
        // wrote it.
        QCOMPARE(readFile(install + QStringLiteral("/marker")), "ran\n" + QFile::encodeName(tmp) + '\n');
    } else {
        QCOMPARE(snapshot(install, tmp), before);
        QVERIFY(m_log->contains("install script signature check failed"));
    }
}

void tst_PZPluginUpgradeController::timerRunsOneCheckAtOnce()
{
    // The record has no known key, so the run ends at the configuration and the empty package is
    // never needed.
    serve(configText(kPluginName, scrambleRecord("other:1")), QByteArray(), QByteArray());
    auto controller = makeController();
    controller->startUpgradeTimer();
    // Asked before the event loop turns, so the first check must have been started by the call
    // itself and not by a first tick of the timer.
    QVERIFY(controller->isBeUpgradeing());
    QVERIFY(controller->httpConnection());
    QVERIFY(controller->isUpgradeTimerActive());
    // The check is over here but the timer lives on until it is killed, so the two states are
    // tested apart.
    QVERIFY(waitUntilIdle(*controller));
    controller->killUpgradeTimer();
    QVERIFY(!controller->isUpgradeTimerActive());
}

QTEST_GUILESS_MAIN(tst_PZPluginUpgradeController)
#include "tst_PZPluginUpgradeController.moc"
