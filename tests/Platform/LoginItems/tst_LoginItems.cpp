/*
 * Adds, finds and removes the autostart entry in a fresh configuration folder for each test, and
 * checks the file's text and the quoting of its Exec value. LoginItems finds the folder through
 * XDG_CONFIG_HOME, which init points at a new temporary folder, so no test sees the entry of
 * another or of the real session.
 */
#include "Platform/LoginItems.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class tst_LoginItems : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // QtTest calls init before each test and each data row; the assignment deletes the folder
        // of the one before, entry included.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The config folder is named but not made, so add() has to create it and autostart below
        // it.
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void followsXdgConfigHome()
    {
        QCOMPARE(LoginItems::autostartFilePath(), m_dir->filePath(QStringLiteral("config/autostart/ravelo.desktop")));
    }

    void addWritesAnEntryTheSessionStarts()
    {
        QVERIFY(!LoginItems::isPresent());
        QString error;
        QVERIFY2(LoginItems::add(QStringLiteral("/opt/ravelo/bin/ravelo"), &error), qPrintable(error));
        QVERIFY(LoginItems::isPresent());

        QSettings entry(LoginItems::autostartFilePath(), QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        // QSettings takes the quotes off the value, so the bare path is compared; the next test
        // looks at the raw text.
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("/opt/ravelo/bin/ravelo"));
        QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Ravelo"));
    }

    void addTwiceKeepsOneEntry()
    {
        QVERIFY(LoginItems::add(QStringLiteral("/a/ravelo")));
        QVERIFY(LoginItems::add(QStringLiteral("/b/ravelo")));
        QFile file(LoginItems::autostartFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("[Desktop Entry]"), 1);
        QVERIFY(text.contains("Exec=\"/b/ravelo\"\n"));
    }

    void removeDeletesTheEntry()
    {
        QVERIFY(LoginItems::add(QStringLiteral("/opt/ravelo")));
        QVERIFY(LoginItems::remove());
        QVERIFY(!QFile::exists(LoginItems::autostartFilePath()));
        QVERIFY(!LoginItems::isPresent());
        // Removing what is not there is no failure.
        QVERIFY(LoginItems::remove());
    }

    void anEntrySwitchedOffIsNotPresent()
    {
        QVERIFY(LoginItems::add(QStringLiteral("/opt/ravelo")));
        QFile file(LoginItems::autostartFilePath());
        // The key joins the group that ends the file, so this works as long as add() leaves
        // Desktop Entry last and ends it with a newline.
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        file.close();
        QVERIFY(!LoginItems::isPresent());
    }

    void unwritableFolderIsReported()
    {
        // A file where the autostart folder should be.
        QFile blocker(m_dir->filePath(QStringLiteral("config")));
        // Opening creates the empty file. A plain file in the way stops even root, whom missing
        // write permission would not.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!LoginItems::add(QStringLiteral("/opt/ravelo"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!LoginItems::isPresent());
    }

    void execValueQuotes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/ravelo"
                               << "\"/usr/bin/ravelo\"";
        QTest::newRow("space") << "/home/a b/ravelo"
                               << "\"/home/a b/ravelo\"";
        // Two layers of escaping: the quoting turns $ into \$, and the desktop file's own string
        // rule doubles that backslash, so the file holds \\$.
        QTest::newRow("dollar") << "/home/$x/ravelo"
                                << "\"/home/\\\\$x/ravelo\"";
        // A single % would start a field code such as %f, so a literal one is doubled.
        QTest::newRow("percent") << "/opt/100%/ravelo"
                                 << "\"/opt/100%%/ravelo\"";
        QTest::newRow("quote") << "/opt/a\"b/r"
                               << "\"/opt/a\\\\\"b/r\"";
    }

    void execValueQuotes()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(LoginItems::execValue(path), exec);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_LoginItems)
#include "tst_LoginItems.moc"
