// Which files the settings are read from and written through, and which
// bytes are settings: plain functions, no file needed.
#include "Platform/SettingsFile.h"
#include "Platform/UserDefaults.h"

#include <QTest>

#include <sys/stat.h>

// Lets the enum travel through a QVariant, as the data columns and QFETCH need.
Q_DECLARE_METATYPE(SettingsFile::Kind)

class tst_SettingsFile : public QObject {
    Q_OBJECT
private slots:
    void kindOfFile_data()
    {
        QTest::addColumn<bool>("throughLink");
        // Type and owner are kept as plain uint and cast to mode_t and uid_t at the call.
        QTest::addColumn<uint>("type");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<SettingsFile::Kind>("kind");
        // Matches the id passed to kindOf as the running user, so the outcome does not depend on
        // who runs the test.
        const uint me = 1000;
        const uint other = 0;
        QTest::newRow("a file of mine") << false << uint(S_IFREG) << me << SettingsFile::Kind::Plain;
        // Not written through a link, and no more this user's to decide than before.
        QTest::newRow("a file of another's") << false << uint(S_IFREG) << other << SettingsFile::Kind::Plain;
        QTest::newRow("a link to a file of mine") << true << uint(S_IFREG) << me << SettingsFile::Kind::Plain;
        // The owner matters only in this combination: the same file reached directly is Plain, and
        // so is a link to a file of one's own.
        QTest::newRow("a link to a file of another's") << true << uint(S_IFREG) << other << SettingsFile::Kind::NotOwnLink;
        QTest::newRow("a pipe") << false << uint(S_IFIFO) << me << SettingsFile::Kind::NotPlain;
        QTest::newRow("a link to a pipe") << true << uint(S_IFIFO) << me << SettingsFile::Kind::NotPlain;
        // The type weighs more than the owner: a link to another's device is NotPlain, not
        // NotOwnLink.
        QTest::newRow("a link to a character device") << true << uint(S_IFCHR) << other << SettingsFile::Kind::NotPlain;
        QTest::newRow("a block device") << false << uint(S_IFBLK) << other << SettingsFile::Kind::NotPlain;
        QTest::newRow("a folder") << false << uint(S_IFDIR) << me << SettingsFile::Kind::NotPlain;
        QTest::newRow("a socket") << false << uint(S_IFSOCK) << me << SettingsFile::Kind::NotPlain;
    }
    void kindOfFile()
    {
        QFETCH(bool, throughLink);
        QFETCH(uint, type);
        QFETCH(uint, owner);
        QFETCH(SettingsFile::Kind, kind);
        // Permission bits are mixed in as stat would report them, so kindOf has to pick the type
        // out of the mode.
        QCOMPARE(SettingsFile::kindOf(throughLink, mode_t(type | 0644), uid_t(owner), uid_t(1000)), kind);
    }

    void holdsSettings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("holds");
        QTest::newRow("settings") << QByteArray("[General]\nA=1\n[Agent]\nName=Desk\n") << true;
        QTest::newRow("settings with a mark") << QByteArray("\xef\xbb\xbf[General]\nA=1\n") << true;
        // Both a comment line starting with a semicolon and line ends with a carriage return are
        // accepted.
        QTest::newRow("settings with comments") << QByteArray("; mine\n[General]\r\nA=1\r\n") << true;
        // No bytes means no foreign text either, so an empty file may be taken for settings.
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("empty lines") << QByteArray("\n\n") << true;
        QTest::newRow("a letter") << QByteArray("Dear Ann,\nthe key is under the mat.\n") << false;
        // Lines starting with # do not make a file of settings, even with nothing else in it.
        QTest::newRow("notes of headings") << QByteArray("# Shopping\n\n# Later\n") << false;
        // One foreign line is enough to turn the answer, however good the lines before it are.
        QTest::newRow("settings, then a letter") << QByteArray("[General]\nA=1\nDear Ann,\n") << false;
        // The byte \xc3 opens a two-byte UTF-8 character, but "(" cannot complete it, and \xff
        // never occurs in UTF-8.
        QTest::newRow("damaged settings") << QByteArray("[General]\n[\xc3(\xff]\nA=1\n") << false;
        QTest::newRow("a mark alone") << QByteArray("\xef\xbb\xbf") << true;
    }
    void holdsSettings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, holds);
        QCOMPARE(UserDefaults::holdsSettings(bytes), holds);
    }

    void readableLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("kept");
        // True only when damage was left out; the mark at the very start is removed without
        // counting as a loss.
        QTest::addColumn<bool>("dropped");
        QTest::newRow("whole") << QByteArray("[General]\nA=1\n") << QByteArray("[General]\nA=1\n") << false;
        QTest::newRow("a mark before the first section") << QByteArray("\xef\xbb\xbf[General]\nA=1\n")
                                                         << QByteArray("[General]\nA=1\n") << false;
        // Only the first is a mark: one further in is damage.
        QTest::newRow("a mark further in") << QByteArray("[General]\n\xef\xbb\xbf[Agent]\nA=1\n")
                                           << QByteArray("[General]\nA=1\n") << true;
        // The length is given because the text would otherwise end at the first NUL: 10 bytes for
        // the section line, 4 for the value line and 4 NULs make 18.
        QTest::newRow("nul bytes after the settings") << QByteArray("[General]\nA=1\n\0\0\0\0", 18)
                                                      << QByteArray("[General]\nA=1\n") << true;
    }
    void readableLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, kept);
        QFETCH(bool, dropped);
        // Starts as false, so the rows that expect true need readableLines to set it.
        bool wasDropped = false;
        QCOMPARE(UserDefaults::readableLines(bytes, &wasDropped), kept);
        QCOMPARE(wasDropped, dropped);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_SettingsFile.moc"
