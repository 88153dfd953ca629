// A settings file this user cannot read (left by a run under another user,
// say): the program says so and writes nothing into it, so the agent's
// registration it holds is there again once the file can be read.
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kStored = "[General]\nFirstInstall=1\nMacAgentId=agent-7\nMacAgentToken=token-7\n";

// Takes read access to `path` away from this process and gives it back.
class Unreadable {
public:
    explicit Unreadable(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        // The superuser reads every file: become another user for a while.
        m_asOther = ::geteuid() == 0;
        m_ok = m_asOther ? ::seteuid(65534) == 0 : ::chmod(m_path.constData(), 0) == 0;
    }
    ~Unreadable() { readable(); }
    bool ok() const { return m_ok; }
    void readable()
    {
        if (!m_ok)
            return;
        m_ok = false;
        if (m_asOther)
            QVERIFY(::seteuid(0) == 0);
        else
            QVERIFY(::chmod(m_path.constData(), 0600) == 0);
    }

private:
    QByteArray m_path;
    bool m_asOther = false;
    bool m_ok = false;
};
}

class tst_UserDefaultsUnreadable : public QObject {
    Q_OBJECT
private slots:
    void unreadableFileIsToldAndLeftAsItIs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Another user may look into the folder, not into the file.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kStored);
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        {
            Unreadable unreadable(path);
            QVERIFY(unreadable.ok());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file .*Ravelo.conf cannot be read")));
            UserDefaults defaults(path);
            QVERIFY(defaults.isUnreadable());
            QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentId")), QString());
            // What a first start would do with settings it took for new ones.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read: MacAgentToken is not stored")));
            defaults.removeObjectForKey(QStringLiteral("MacAgentToken"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read: StartupMode is not stored")));
            defaults.setInteger(1, QStringLiteral("StartupMode"));
            // The file is readable again before this run ends.
            unreadable.readable();
            QVERIFY(!defaults.synchronize());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kStored);
    }

    // Damaged on disk, or written over in part: the settings that can be read
    // stay (the agent's registration among them) and can be written, and the
    // file as it was is kept beside it.
    void damagedFileKeepsWhatCanBeRead_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("a section's name of damage") << QByteArray("[\xc3(\xff junk]\n");
        static const char noText[] = "\x8f\x00[\xc3(\xff junk\n";
        QTest::newRow("no text amid the settings") << QByteArray(noText, sizeof noText - 1);
        QTest::newRow("a setting's name of damage") << QByteArray("\xc3(\xff=junk\n");
        QByteArray noise(4096, Qt::Uninitialized);
        QRandomGenerator random(5);
        for (char& c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise + '\n';
    }
    void damagedFileKeepsWhatCanBeRead()
    {
        QFETCH(QByteArray, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        const QByteArray stored = "[General]\nFirstInstall=1\n" + damage + "MacAgentId=agent-7\nMacAgentToken=token-7\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        // Only this user may read it (it holds the agent's token): so may its copy.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file .*Ravelo.conf was damaged")));
        {
            UserDefaults defaults(path);
            QVERIFY(!defaults.isUnreadable());
            QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentId")), QStringLiteral("agent-7"));
            QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentToken")), QStringLiteral("token-7"));
            defaults.setInteger(1, QStringLiteral("StartupMode"));
            QVERIFY(defaults.synchronize());
            QFile copy(defaults.damagedCopy());
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), stored);
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(copy.fileName()).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 0777, 0600u);
        }
        QSettings again(path, QSettings::IniFormat);
        QCOMPARE(again.status(), QSettings::NoError);
        QCOMPARE(again.value(QStringLiteral("MacAgentId")).toString(), QStringLiteral("agent-7"));
        QCOMPARE(again.value(QStringLiteral("MacAgentToken")).toString(), QStringLiteral("token-7"));
        QCOMPARE(again.value(QStringLiteral("StartupMode")).toInt(), 1);
        // Told once: opened again, the file is whole.
        QVERIFY(UserDefaults(path).damagedCopy().isEmpty());
    }

    void readableFileIsNotUnreadable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kStored);
        file.close();
        UserDefaults defaults(path);
        QVERIFY(!defaults.isUnreadable());
        QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentId")), QStringLiteral("agent-7"));
        UserDefaults fresh(dir.filePath(QStringLiteral("none.conf")));
        QVERIFY(!fresh.isUnreadable());
    }
};

QTEST_GUILESS_MAIN(tst_UserDefaultsUnreadable)
#include "tst_UserDefaultsUnreadable.moc"
