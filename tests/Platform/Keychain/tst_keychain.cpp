/*
 * Runs Keychain against a real gnome-keyring-daemon, on a bus and in a home made for this run.
 * initTestCase lays out the folders, starts the bus, points the environment at both, starts the
 * daemon and waits for it; cleanupTestCase stops the daemon. In between, the tests work on the one
 * keyring, each writing what it reads, as items stay from one test to the next. The last one reads
 * the files under m_dir to see that the secret is not in them.
 */
#include "Platform/Keychain.h"

#include "Support/SpawnedServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kService = QStringLiteral("ravelo");
const QString kAccount = QStringLiteral("agent");
}

class tst_Keychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
        // Mode 0700: the XDG rules ask for a runtime folder that its owner alone can enter, and
        // the home gets the same.
        QVERIFY(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QString error;
        QVERIFY2(startTestBus(m_bus, runtime, &error), qPrintable(error));
        // libsecret and the keyring both read these; they must be set before the first call.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        // Set along with HOME because an inherited XDG_DATA_HOME would win over it; the last test
        // expects the keyring under home/.local/share/keyrings.
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());

        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Started after the qputenv calls, as the child takes over the environment of this moment.
        // --foreground keeps the daemon as this very process, so terminate() reaches it, and
        // --unlock makes it read the keyring's password from standard input.
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                         QStringLiteral("--components=secrets")});
        QVERIFY(m_keyring.waitForStarted());
        m_keyring.write("test-keyring-password");
        // End of input tells the daemon that the password is complete; without it, it would go on
        // waiting for more.
        m_keyring.closeWriteChannel();
        // A connection under its own name, so the probe does not touch Qt's shared session bus
        // connection.
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("probe"));
        // A started process is not yet a service on the bus: the name must be taken first, and
        // then Keychain is asked.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
                                 15000);
        QTRY_VERIFY2(Keychain::unavailableReason().isEmpty(), qPrintable(Keychain::unavailableReason()));
    }

    void cleanupTestCase()
    {
        m_keyring.terminate();
        // Waits for the daemon to be gone before its bus and folder are torn down with the
        // members.
        m_keyring.waitForFinished();
    }

    void setThenGetGivesTheValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("digits") << "482913";
        // Latin-1 has no place for the last two characters, so a conversion through it would show.
        QTest::newRow("unicode") << QStringLiteral("pässwörd-密码");
        QTest::newRow("spaces and quotes") << "a \"b\" 'c' ";
    }

    void setThenGetGivesTheValue()
    {
        QFETCH(QString, value);
        QString error;
        QVERIFY2(Keychain::setPassword(kService, kAccount, value, &error), qPrintable(error));
        QCOMPARE(Keychain::password(kService, kAccount, &error), std::optional<QString>(value));
        QVERIFY(error.isEmpty());
    }

    void setReplacesTheValue()
    {
        QVERIFY(Keychain::setPassword(kService, kAccount, QStringLiteral("first")));
        QVERIFY(Keychain::setPassword(kService, kAccount, QStringLiteral("second")));
        QCOMPARE(Keychain::password(kService, kAccount), std::optional<QString>(QStringLiteral("second")));
    }

    void itemsAreKeptApartByServiceAndAccount()
    {
        QVERIFY(Keychain::setPassword(kService, QStringLiteral("a"), QStringLiteral("one")));
        QVERIFY(Keychain::setPassword(kService, QStringLiteral("b"), QStringLiteral("two")));
        QVERIFY(Keychain::setPassword(QStringLiteral("other"), QStringLiteral("a"), QStringLiteral("three")));
        QCOMPARE(Keychain::password(kService, QStringLiteral("a")), std::optional<QString>(QStringLiteral("one")));
        QCOMPARE(Keychain::password(kService, QStringLiteral("b")), std::optional<QString>(QStringLiteral("two")));
        QVERIFY(Keychain::deletePassword(kService, QStringLiteral("a")));
        QCOMPARE(Keychain::password(kService, QStringLiteral("a")), std::nullopt);
        QCOMPARE(Keychain::password(QStringLiteral("other"), QStringLiteral("a")),
                 std::optional<QString>(QStringLiteral("three")));
    }

    void deleteRemovesTheItem()
    {
        QVERIFY(Keychain::setPassword(kService, kAccount, QStringLiteral("gone soon")));
        QString error;
        QVERIFY2(Keychain::deletePassword(kService, kAccount, &error), qPrintable(error));
        QCOMPARE(Keychain::password(kService, kAccount, &error), std::nullopt);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Deleting what is not there is no failure.
        QVERIFY(Keychain::deletePassword(kService, kAccount, &error));
    }

    void valueNeverLandsInAFileInTheClear()
    {
        const QByteArray secret = "zq-unmistakable-7731";
        QVERIFY(Keychain::setPassword(kService, kAccount, QString::fromLatin1(secret)));
        QCOMPARE(Keychain::password(kService, kAccount), std::optional<QString>(QString::fromLatin1(secret)));
        int files = 0;
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened, such as a socket, is passed over and not counted.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QByteArray content = file.readAll();
            QVERIFY2(!content.contains(secret), qPrintable(file.fileName()));
            QVERIFY2(!content.contains(QString::fromLatin1(secret).toUtf8().toBase64()), qPrintable(file.fileName()));
        }
        // The keyring did write its file: the check looked at real data.
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("home/.local/share/keyrings/login.keyring"))));
        QVERIFY(files > 0);
    }

private:
    // Members are destroyed from the last to the first, so the folder goes after the bus and the
    // daemon.
    QTemporaryDir m_dir;
    SpawnedServer m_bus;
    QProcess m_keyring;
};

QTEST_GUILESS_MAIN(tst_Keychain)
#include "tst_keychain.moc"
