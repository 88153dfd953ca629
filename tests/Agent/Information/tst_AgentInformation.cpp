// The agent settings store on real defaults files, the XDG autostart entry and
// gnome-keyring on a private bus.
#include "Agent/PZAgentInformation.h"
#include "Platform/Keychain.h"
#include "Platform/LoginItems.h"
#include "Platform/UserDefaults.h"
#include "SDK/AgentConfig.h"
#include "Support/PrivateKeyring.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <memory>

namespace {
// Asks the keychain itself instead of a PZAgentInformation, so a check can tell a code that was
// really stored from one merely held in memory. The result is std::nullopt when there is no entry,
// which the clean-up cases compare against.
std::optional<QString> storedCode()
{
    return Keychain::password(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount());
}

// Builds one folder entry in the shape the settings use: a map with the keys "name" and "path".
// The same shape comes back from getPreferencesFolders(), so a whole list can be compared with
// QCOMPARE.
QVariantMap folder(const QString& name, const QString& path)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("path"), path}};
}
}

// Cases begin with freshDefaults(), which gives them a settings file of their own and takes away
// the autostart entry and the keychain code. They then build a PZAgentInformation on the standard
// defaults, change something, and look at the result from outside: the raw bytes of the file, the
// keychain, the autostart entry, or a second PZAgentInformation from restart(). The keyring is
// shared by the whole run, as is the environment variable naming the settings file, so a case that
// skips freshDefaults() would see what the one before it left.
class tst_AgentInformation : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase() and kept until the test object goes, so entries in it outlast
    // a single case.
    PrivateKeyring m_keyring;
    // Replacing the directory deletes the old one together with the settings files in it. It is
    // declared before m_laterStarts, so at the end the settings objects go before the folder their
    // files are in.
    std::unique_ptr<QTemporaryDir> m_defaultsDir;
    // Counts up so that file names differ too: defaults1.conf for the first case, defaults2.conf
    // for the next.
    int m_files = 0;
    // The settings each later start of a case reads.
    std::vector<std::unique_ptr<UserDefaults>> m_laterStarts;

    // A fresh defaults file, as on a new user account; `seed` runs on it first.
    void freshDefaults(const std::function<void(UserDefaults*)>& seed = {})
    {
        // Dropped before the directory is replaced, so no settings object from the last case is
        // left on a file that is about to be deleted. A PZAgentInformation returned by restart()
        // must not be used after this point.
        m_laterStarts.clear();
        m_defaultsDir = std::make_unique<QTemporaryDir>();
        // The path has to be in the environment before the reset on the next line, because the
        // standard defaults made afterwards are the ones that should open this file.
        qputenv("RAVELO_DEFAULTS_FILE", m_defaultsDir->filePath(QStringLiteral("defaults%1.conf").arg(++m_files)).toLocal8Bit());
        UserDefaults::resetStandardUserDefaults();
        // The autostart entry and the keychain code live outside the settings file, so a new file
        // alone would not get rid of them. Both results are ignored: having nothing to remove is
        // the usual case.
        QFile::remove(LoginItems::autostartFilePath());
        Keychain::deletePassword(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount());
        if (seed) {
            seed(UserDefaults::standardUserDefaults());
            // Puts the seeded values on disk, so that a case reading the file's bytes finds them
            // there before a PZAgentInformation exists.
            UserDefaults::standardUserDefaults()->synchronize();
        }
    }
    // Returns the settings file as raw bytes, so a search finds a text wherever it is stored,
    // whatever the key. Synchronizing first brings pending changes into the file. A file that
    // cannot be opened gives an empty array.
    QByteArray defaultsBytes()
    {
        UserDefaults::standardUserDefaults()->synchronize();
        QFile f(UserDefaults::standardFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The next start of the application on the same defaults.
    std::unique_ptr<PZAgentInformation> restart()
    {
        // The next start reads from disk, so what the standard defaults still hold in memory has
        // to be written out first.
        UserDefaults::standardUserDefaults()->synchronize();
        // PZAgentInformation is given a plain pointer, so the settings object is owned here and
        // outlives the call. A separate UserDefaults on the same path is used because the standard
        // one could answer from memory and hide a value that was not written.
        m_laterStarts.push_back(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
        return std::make_unique<PZAgentInformation>(m_laterStarts.back().get());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
        // Polls, as the keyring may need a moment on the bus before it answers. Should it stay
        // unavailable, the reason it gives becomes the failure message.
        QTRY_VERIFY2(Keychain::unavailableReason().isEmpty(), qPrintable(Keychain::unavailableReason()));
    }

    // An invalid QVariant stands for a settings file without a StartupMode. In these rows mode 1
    // alone brings a login item; the 5 row shows that a number outside 0 and 1 is kept as it is
    // and does not start the application at login.
    void firstRunSetsUpStartAtLogin_data()
    {
        QTest::addColumn<QVariant>("storedMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("loginItem");
        QTest::newRow("nothing stored") << QVariant() << 1 << true;
        QTest::newRow("0 stored") << QVariant(0) << 0 << false;
        QTest::newRow("1 stored") << QVariant(1) << 1 << true;
        QTest::newRow("5 stored") << QVariant(5) << 5 << false;
    }
    void firstRunSetsUpStartAtLogin()
    {
        QFETCH(QVariant, storedMode);
        QFETCH(int, mode);
        QFETCH(bool, loginItem);
        freshDefaults([&](UserDefaults* d) {
            // Without this check the invalid value would be stored as 0, since that is what
            // toInt() makes of it, and the first row would test the same thing as the second.
            if (storedMode.isValid())
                d->setInteger(storedMode.toInt(), QStringLiteral("StartupMode"));
        });
        const QString launchAgent = PZAgentInformation::userStartupFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(launchAgent).absolutePath()));
        // An empty file is enough here: the first start is expected to remove it by its path,
        // which the QFile::exists() check below confirms.
        QFile old(launchAgent);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        // The first start's steps run inside the constructor. The checks that follow call nothing
        // that would set up the login item or store the mode later.
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        QCOMPARE(info.getPreferencesStartupMode(), mode);
        QCOMPARE(LoginItems::isPresent(), loginItem);
        QCOMPARE(info.isLaunchAtStartup(), loginItem);
        UserDefaults* d = UserDefaults::standardUserDefaults();
        QCOMPARE(d->stringForKey(QStringLiteral("FirstInstall")), QStringLiteral("1"));
        QCOMPARE(d->stringForKey(QStringLiteral("StartupMode")).toInt(), mode);
        QVERIFY(!QFile::exists(launchAgent));
        // Never stored: on, and stored as on.
        QVERIFY(info.getPreferencesAutoUpdate());
        QVERIFY(d->hasKey(QStringLiteral("AutoUpdate")) && d->boolForKey(QStringLiteral("AutoUpdate")));
    }

    // With FirstInstall already stored, the constructor reads the settings and leaves the
    // autostart entry alone: mode 1 is read back although no login item exists. The entry appears
    // or goes when the mode is set through setPreferencesStartupMode().
    void laterStartReadsTheModeWithoutTouchingLoginItems()
    {
        freshDefaults([](UserDefaults* d) {
            d->setObject(QStringLiteral("1"), QStringLiteral("FirstInstall"));
            d->setInteger(1, QStringLiteral("StartupMode"));
            d->setBool(false, QStringLiteral("AutoUpdate"));
            d->setInteger(0, QStringLiteral("PassCodeTime"));
        });
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        QCOMPARE(info.getPreferencesStartupMode(), 1);
        QVERIFY(!LoginItems::isPresent());
        QVERIFY(!info.getPreferencesAutoUpdate());
        // A stored time of 0 is not handed out as 0; it reads as 7200.
        QCOMPARE(info.getPreferencesPassCodeTime(), qint64(7200));
        QCOMPARE(info.getUserCap(), quint64(0));
        // The user cap is held in memory and not in the file: 5000 is returned by the object it
        // was set on, and 0 by the next start on the same settings.
        info.setUserCap(5000);
        QCOMPARE(info.getUserCap(), quint64(5000));
        QCOMPARE(restart()->getUserCap(), quint64(0));

        // Setting mode 0 with no login item present has to work as well, so the switch is tried
        // from the absent state before it is turned on and off.
        info.setPreferencesStartupMode(0);
        QVERIFY(!LoginItems::isPresent());
        info.setPreferencesStartupMode(1);
        QVERIFY(LoginItems::isPresent());
        info.setPreferencesStartupMode(0);
        QVERIFY(!LoginItems::isPresent());
    }

    void accessCodeLivesInTheKeychainOnly()
    {
        freshDefaults();
        // An unusual text, so that finding it among the bytes of the settings file cannot be a
        // coincidence.
        const QString code = QStringLiteral("zq482913unmistakable");
        auto info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
        // Folders are set before the code so that there is an agent configuration to store. They
        // have to come back after the restart while the code stays out of the file.
        info->setPreferencesFolders({folder(QStringLiteral("Docs"), QStringLiteral("/home/u/Documents"))});
        info->setPreferencesPassCode(code);
        QCOMPARE(info->getPreferencesPassCode(), code);
        QCOMPARE(storedCode(), std::optional<QString>(code));
        QVERIFY(!defaultsBytes().contains(code.toUtf8()));

        auto again = restart();
        QCOMPARE(again->getPreferencesPassCode(), code);
        QCOMPARE(again->getPreferencesFolders().size(), 1);

        // An empty text leaves no code at all.
        again->setPreferencesPassCode(QString());
        QCOMPARE(storedCode(), std::nullopt);
        QVERIFY(again->getPreferencesPassCode().isEmpty());
        QVERIFY(restart()->getPreferencesPassCode().isEmpty());
    }

    // Constructing PZAgentInformation is what moves the code: it takes the passcode out of the
    // stored AgentConfig, puts it into the keychain and writes the configuration back without it.
    // The folder in the same blob has to come through unchanged, so the blob cannot simply be
    // deleted.
    void codeLeftByAnEarlierVersionMovesIntoTheKeychain()
    {
        const QString code = QStringLiteral("old-version-code-5521");
        const AgentConfig blob = AgentConfig::builder()
                                     .setPasscode(code)
                                     .addFolders(AgentFolder::builder().setName(QStringLiteral("Docs")).setPath(QStringLiteral("/d")).build())
                                     .build();
        freshDefaults([&](UserDefaults* d) {
            d->setObject(QStringLiteral("1"), QStringLiteral("FirstInstall"));
            d->setObject(blob.data(), QStringLiteral("AgentConfig"));
        });
        // Shows that the code is readable in the stored blob to begin with. Otherwise the opposite
        // check after the move would also pass for a blob that hid the text.
        QVERIFY(defaultsBytes().contains(code.toUtf8()));
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        QCOMPARE(info.getPreferencesPassCode(), code);
        QCOMPARE(storedCode(), std::optional<QString>(code));
        QVERIFY(!defaultsBytes().contains(code.toUtf8()));
        QCOMPARE(info.getPreferencesFolders(), PZAgentInformation::FolderList{folder(QStringLiteral("Docs"), QStringLiteral("/d"))});
    }

    void keychainCodeWinsOverAnOldBlob()
    {
        freshDefaults([](UserDefaults* d) {
            d->setObject(QStringLiteral("1"), QStringLiteral("FirstInstall"));
            d->setObject(AgentConfig::builder().setPasscode(QStringLiteral("stale")).build().data(), QStringLiteral("AgentConfig"));
        });
        // Has to come after freshDefaults(), which deletes the keychain entry. When both places
        // hold a code the keychain's "current" is used, and the "stale" one is still removed from
        // the settings file.
        QVERIFY(Keychain::setPassword(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount(), QStringLiteral("current")));
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        QCOMPARE(info.getPreferencesPassCode(), QStringLiteral("current"));
        QVERIFY(!defaultsBytes().contains("stale"));
    }

    // Bytes that are not an AgentConfig count as no configuration: construction goes through, with
    // no folders and no code.
    void unparsableConfigChangesNothing()
    {
        freshDefaults([](UserDefaults* d) {
            d->setObject(QStringLiteral("1"), QStringLiteral("FirstInstall"));
            d->setObject(QByteArray("not a config"), QStringLiteral("AgentConfig"));
        });
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        QVERIFY(!info.hasFolders());
        QVERIFY(info.getPreferencesPassCode().isEmpty());
    }

    // Settings this user cannot read (left by a run as another user) are not
    // new ones: no first start's steps over them, and nothing written into
    // them, so the registration is still in the file once it is readable.
    void unreadableSettingsAreNoFirstStart()
    {
        freshDefaults();
        // Written as a file, never opened as settings in this process before.
        const QString path = UserDefaults::standardFilePath();
        // Kept in a variable because the case ends by comparing the file with it byte for byte.
        // Even a rewrite with the same values in another order would fail.
        const QByteArray stored = "[General]\nFirstInstall=1\nStartupMode=0\nMacAgentName=Desk\nMacAgentId=agent-7\n"
                                  "MacAgentToken=token-7\nMacUserId=user-7\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        const QString launchAgent = PZAgentInformation::userStartupFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(launchAgent).absolutePath()));
        QFile old(launchAgent);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        // Opened by a process that may not read the file.
        QVERIFY(::chmod(QFile::encodeName(m_defaultsDir->path()).constData(), 0755) == 0);
        // The folder was just opened to other users, as QTemporaryDir makes it private to its
        // owner. With the path reachable and the file at 0600, it is the file itself that refuses
        // to be read.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        // Permission bits do not stop root, so taking them away would change nothing there. As
        // root the test switches its effective user to 65534 for the open; as an ordinary user it
        // sets the file's mode to 0 instead.
        const bool asOther = ::geteuid() == 0;
        QVERIFY(asOther ? ::seteuid(65534) == 0 : ::chmod(QFile::encodeName(path).constData(), 0) == 0);
        // Has to be announced before the settings are opened, since the warning comes from the
        // constructor. QtTest also fails the case if an announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file .* cannot be read")));
        auto defaults = std::make_unique<UserDefaults>(path);
        // Access is restored right after the open. The object still reports itself unreadable, so
        // its state comes from the moment it was opened and not from the file's present mode.
        QVERIFY(asOther ? ::seteuid(0) == 0 : ::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(defaults->isUnreadable());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read: .* is not stored")));
        PZAgentInformation info(defaults.get());
        QVERIFY(!info.isRegistered());
        // The user hears which file, and that the registration in it waits.
        QVERIFY(info.settingsUnreadable());
        const QString notice = PZAgentInformation::settingsNotice(*defaults);
        QVERIFY2(notice.contains(path) && notice.contains(QLatin1String("out of reach")), qPrintable(notice));
        QVERIFY(!LoginItems::isPresent());
        QVERIFY(QFile::exists(launchAgent));
        // The settings object is destroyed before the file is read, so that anything it might
        // write on its way out would show in the comparison.
        defaults.reset();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        // freshDefaults() does not remove this file, so the case takes its own leftover away.
        QFile::remove(launchAgent);
    }

    // The access code goes with the settings: over settings this run leaves
    // as they are, neither a sign-out's clean-up nor a new code touches the
    // keychain, so the agent has its code again once the file is put right.
    void settingsLeftAsTheyAreLeaveTheKeychain_data()
    {
        // Two ways for settings to be out of use: a file without read permission, and a path that
        // leads to a file which is not settings at all. The keychain has to stay untouched in
        // both.
        QTest::addColumn<QString>("why");
        QTest::newRow("the file cannot be read") << "unreadable";
        QTest::newRow("a link to a letter") << "letter";
    }
    void settingsLeftAsTheyAreLeaveTheKeychain()
    {
        QFETCH(QString, why);
        freshDefaults();
        const QString code = QStringLiteral("keep-me-2718");
        QVERIFY(Keychain::setPassword(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount(), code));
        const QString path = UserDefaults::standardFilePath();
        // AgentCodeInKeychain=true is the file's note that a code is stored. Were the keychain
        // entry deleted while the file cannot be changed, the note would be left pointing at
        // nothing.
        const QByteArray stored = "[General]\nFirstInstall=1\nAgentCodeInKeychain=true\nMacAgentName=Desk\nMacAgentId=agent-7\n"
                                  "MacAgentToken=token-7\n";
        std::unique_ptr<UserDefaults> defaults;
        if (why == QLatin1String("unreadable")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
            file.close();
            QVERIFY(::chmod(QFile::encodeName(m_defaultsDir->path()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
            const bool asOther = ::geteuid() == 0;
            QVERIFY(asOther ? ::seteuid(65534) == 0 : ::chmod(QFile::encodeName(path).constData(), 0) == 0);
            defaults = std::make_unique<UserDefaults>(path);
            QVERIFY(asOther ? ::seteuid(0) == 0 : ::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            const QString letter = m_defaultsDir->filePath(QStringLiteral("letter.txt"));
            QFile file(letter);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Dear Ann,\nthe key is under the mat.\n");
            file.close();
            // The second argument is the link's own name, so the settings path becomes a link to
            // the letter. The letter can be read, and yet the settings must report isUnreadable().
            QVERIFY(QFile::link(letter, path));
            defaults = std::make_unique<UserDefaults>(path);
        }
        QVERIFY(defaults->isUnreadable());
        {
            // Lives in a block of its own so that it is gone before the settings object it points
            // to is reset.
            PZAgentInformation info(defaults.get());
            // A new code chosen in this run is not kept either: the file would not say so.
            info.setPreferencesPassCode(QStringLiteral("new-code-1"));
            QCOMPARE(storedCode(), std::optional<QString>(code));
            // What a sign-out, or a start without a session, does.
            info.clearAll();
            QCOMPARE(storedCode(), std::optional<QString>(code));
        }
        defaults.reset();
        // The link row stops here, because a letter holds no registration that could come back.
        if (why == QLatin1String("unreadable")) {
            // Readable again: the same agent with the same code.
            auto info = restart();
            QCOMPARE(info->getPreferencesAgentToken(), QStringLiteral("token-7"));
            QCOMPARE(info->getPreferencesPassCode(), code);
        }
    }

    // Settings damaged on disk: the registration that can be read stays, so
    // this computer is the same agent, and the user hears where the damaged
    // file was kept.
    void damagedSettingsKeepTheRegistration()
    {
        freshDefaults();
        const QString path = UserDefaults::standardFilePath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The broken section header stands between the first keys and the registration, so
            // reading must carry on behind it and still find MacAgentId as a plain key instead of
            // one inside a strangely named section.
            file.write("[General]\nFirstInstall=1\nStartupMode=0\n[\xc3(\xff\x01]\nMacAgentName=Desk\nMacAgentId=agent-7\n"
                       "MacAgentToken=token-7\nMacUserId=user-7\nMacUserName=Ann\nMacUserEmail=ann@example.test\n");
        }
        // Announced before standardUserDefaults() is first called in this case, as opening the
        // damaged file is what prints the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file .* was damaged")));
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        PZAgentInformation info(defaults);
        QVERIFY(info.isRegistered());
        QCOMPARE(info.getPreferencesAgentId(), QStringLiteral("agent-7"));
        QVERIFY(!info.settingsUnreadable());
        const QString notice = PZAgentInformation::settingsNotice(*defaults);
        // The check for a non-empty copy is needed: every text contains the empty string, so
        // without it the notice would pass even if no copy had been kept.
        QVERIFY2(notice.contains(path) && notice.contains(defaults->damagedCopy()) && !defaults->damagedCopy().isEmpty(),
                 qPrintable(notice));
    }

    // With "specific" set, the first part of a device path has to name one of the listed folders,
    // and the rest has to stay inside it; otherwise the result is empty. Without it, paths lead
    // into the home folder, or from the root when a drive name comes first.
    void devicePathsMapToLocalPaths_data()
    {
        QTest::addColumn<bool>("specific");
        QTest::addColumn<QString>("devicePath");
        QTest::addColumn<QString>("local");
        const QString home = QDir::homePath();
        QTest::newRow("folder itself") << true << "Docs"
                                       << "/Users/u/Documents";
        QTest::newRow("backslashes") << true << "Docs\\a\\b.txt"
                                     << "/Users/u/Documents/a/b.txt";
        QTest::newRow("slashes") << true << "Docs/a"
                                 << "/Users/u/Documents/a";
        // "Docs" is only the beginning of "Docs2", so the name has to be compared as a whole path
        // component and not as a prefix.
        QTest::newRow("longer name") << true << "Docs2/x"
                                     << "";
        QTest::newRow("unknown folder") << true << "Photos/x"
                                        << "";
        QTest::newRow("climbs out") << true << "Docs/../../etc"
                                    << "";
        QTest::newRow("climbs out with backslashes") << true << "Docs\\..\\..\\etc\\passwd"
                                                     << "";
        // Resolves to /Users/u/Documents2/x, which begins with the same characters as
        // /Users/u/Documents but lies beside it. A plain prefix comparison of the resolved path
        // would let it through.
        QTest::newRow("climbs to a neighbour") << true << "Docs/../Documents2/x"
                                               << "";
        // Dots are not refused as such: "a/.." cancels out and the path ends inside the folder, so
        // it is answered in its resolved form.
        QTest::newRow("climbs and comes back") << true << "Docs/a/../b"
                                               << "/Users/u/Documents/b";
        QTest::newRow("second entry") << true << "Pics/p.jpg"
                                      << "/srv/pics/p.jpg";
        QTest::newRow("case matters") << true << "docs/a"
                                      << "";
        QTest::newRow("empty path") << true << ""
                                    << "";
        QTest::newRow("drive") << false << "Macintosh HD:/Volumes/Data/x"
                               << "/Volumes/Data/x";
        QTest::newRow("home relative") << false << "Desktop\\notes.txt" << home + "/Desktop/notes.txt";
        QTest::newRow("top level") << false << "" << home;
    }
    void devicePathsMapToLocalPaths()
    {
        QFETCH(bool, specific);
        QFETCH(QString, devicePath);
        QFETCH(QString, local);
        // FirstInstall is stored so that the rows do not go through the first start's steps, which
        // have nothing to do with paths.
        freshDefaults([](UserDefaults* d) { d->setObject(QStringLiteral("1"), QStringLiteral("FirstInstall")); });
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        if (specific)
            info.setPreferencesFolders({folder(QStringLiteral("Docs"), QStringLiteral("/Users/u/Documents")),
                                        folder(QStringLiteral("Pics"), QStringLiteral("/srv/pics"))});
        QCOMPARE(info.getPath(devicePath), local);
    }

    void clearAllKeepsStartupAutoUpdateAndFirstInstall()
    {
        // Nothing is seeded, so the constructor itself stores StartupMode, AutoUpdate and
        // FirstInstall as a first start. Those are the keys that have to be left after clearAll().
        freshDefaults();
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        info.setPreferencesAgentName(QStringLiteral("Studio"));
        info.setPreferencesAgentToken(QStringLiteral("QOAGENT0A1B2C3D4E5F"));
        info.setPreferencesUserId(QStringLiteral("U1"));
        info.setPreferencesPassCode(QStringLiteral("777777"));
        info.setPreferencesFolders({folder(QStringLiteral("Docs"), QStringLiteral("/d"))});
        info.setPreferencesDisableAgent(true);
        info.setPreferencesNotification(true);
        info.clearAll();

        UserDefaults* d = UserDefaults::standardUserDefaults();
        for (const char* gone : {"MacAgentName", "MacAgentToken", "MacUserId", "DisableAgent", "AgentConfig", "Notification", "PassCodeTime"})
            QVERIFY2(!d->hasKey(QString::fromLatin1(gone)), gone);
        for (const char* kept : {"StartupMode", "AutoUpdate", "FirstInstall"})
            QVERIFY2(d->hasKey(QString::fromLatin1(kept)), kept);
        QCOMPARE(storedCode(), std::nullopt);
        // The same object must have forgotten its values too, not just the file. The restart below
        // then shows that nothing comes back from disk.
        QVERIFY(!info.hasFolders());
        QVERIFY(!info.disableAgent());
        auto again = restart();
        QVERIFY(again->getPreferencesAgentName().isEmpty());
        QVERIFY(again->getPreferencesPassCode().isEmpty());
    }

    void clearAllRemovesTheStoredCode_data()
    {
        QTest::addColumn<QString>("storedBy");
        QTest::newRow("this start") << "this start";
        QTest::newRow("an earlier start") << "an earlier start";
        // Its settings never said whether a code was stored.
        QTest::newRow("an earlier version") << "an earlier version";
    }
    void clearAllRemovesTheStoredCode()
    {
        QFETCH(QString, storedBy);
        const QString code = QStringLiteral("clear-me-3141");
        std::unique_ptr<PZAgentInformation> info;
        if (storedBy == QLatin1String("an earlier version")) {
            // Settings that lack the AgentCodeInKeychain key, with the code put into the keychain
            // directly. Reading it back before the clean-up shows that the missing key is not
            // taken to mean there is no code.
            freshDefaults([](UserDefaults* d) { d->setObject(QStringLiteral("1"), QStringLiteral("FirstInstall")); });
            QVERIFY(Keychain::setPassword(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount(), code));
            info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
            QCOMPARE(info->getPreferencesPassCode(), code);
        } else {
            freshDefaults();
            info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
            info->setPreferencesPassCode(code);
            // Here the object that clears the code is not the one that stored it, so it has to
            // know of the entry from the settings alone.
            if (storedBy == QLatin1String("an earlier start"))
                info = restart();
        }
        // Makes sure there is a code to remove; otherwise the check after clearAll() would prove
        // nothing.
        QCOMPARE(storedCode(), std::optional<QString>(code));
        info->clearAll();
        QCOMPARE(storedCode(), std::nullopt);
        QVERIFY(restart()->getPreferencesPassCode().isEmpty());
        // A code stored after the clean-up is found again.
        restart()->setPreferencesPassCode(code);
        QCOMPARE(restart()->getPreferencesPassCode(), code);
    }

    void textsAndFlagsSurviveARestart()
    {
        freshDefaults();
        PZAgentInformation info(UserDefaults::standardUserDefaults());
        info.setPreferencesAgentName(QStringLiteral("Kim's computer"));
        info.setPreferencesAgentToken(QStringLiteral("QOAGENT0A1B2C3D4E5F"));
        info.setPreferencesDisableAgent(true);
        auto again = restart();
        QCOMPARE(again->getPreferencesAgentName(), QStringLiteral("Kim's computer"));
        QCOMPARE(again->getPreferencesAgentToken(), QStringLiteral("QOAGENT0A1B2C3D4E5F"));
        QVERIFY(again->disableAgent());
        // Removing the name through the restarted object has to reach the file as well, which the
        // next restart shows.
        again->remPreferencesAgentName();
        QVERIFY(restart()->getPreferencesAgentName().isEmpty());
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_AgentInformation)
#include "tst_AgentInformation.moc"
