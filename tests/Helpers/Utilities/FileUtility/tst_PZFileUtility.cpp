/*
 * Checks the file helpers against real files in a temporary directory and against plain path
 * strings, with data rows holding the expected results where a helper only maps text. The
 * extension tests first put a fixed MIME table in place of the built-in lookup, then check the
 * built-in one; the lookup is shared state, so the table has to be taken out in between. The tests
 * share the directory and the home and keep apart by using different names in them.
 */
#include "Helpers/Utilities/PZFileUtility.h"
#include "Support/PrivateHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the file or cuts an old one to nothing first. A failed open records a test failure and
// leaves this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Closed when the helper returns, which flushes the bytes, so a size read afterwards is the
    // full one.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What the SDK's table gives for the office cases, including the octet-stream fallback.
QString fakeMime(const QString& extension)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("csv"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("xlsx"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("zip"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
    };
    // An extension outside the table gives a null string, which stands for "no type known" in the
    // "qqq" row.
    return table.value(extension.toLower());
}

}  // namespace

class tst_PZFileUtility : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object goes, so the tests need not delete what they
    // leave behind.
    QTemporaryDir m_dir;
    PrivateHome m_home;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // Later rows build expected paths from the home, so an unusable folder ends the run here
        // rather than as many misleading mismatches.
        QVERIFY(m_dir.isValid() && m_home.isValid());
    }

    void isHiddenPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("dot name") << QStringLiteral("/a/.b") << true;
        QTest::newRow("question mark") << QStringLiteral("/a/b?c") << true;
        QTest::newRow("plain") << QStringLiteral("/a/b") << false;
        QTest::newRow("absent") << QString() << true;
        // Just the last component decides: "b" is visible although its parent ".git" starts with a
        // dot.
        QTest::newRow("dot folder, plain name") << QStringLiteral("/a/.git/b") << false;
        // The slash at the end is ignored, so the name looked at is ".b" and not an empty one.
        QTest::newRow("trailing slash") << QStringLiteral("/a/.b/") << true;
        // One row for each character, with the character in its tag, so that a failure tells which
        // of them was let through.
        for (const char* c : {"\\", ":", "*", "\"", "<", ">", "|"})
            QTest::addRow("special %s", c) << QStringLiteral("/a/b") + QLatin1String(c) << true;
        QTest::newRow("root") << QStringLiteral("/") << false;
    }

    void isHiddenPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, hidden);
        // The leading colons reach the free function; inside the class the plain name means this
        // test slot, which takes no arguments.
        QCOMPARE(::isHiddenPath(path), hidden);
    }

    void visibleChildCount()
    {
        const QString dir = path(QStringLiteral("children"));
        QVERIFY(QDir().mkpath(dir));
        // Of these four names ".hidden" and "b?c" count as hidden by the rules of isHiddenPath,
        // which leaves "a" and "d", hence 2.
        for (const char* name : {"a", ".hidden", "b?c", "d"})
            writeFile(dir + u'/' + QLatin1String(name), "x");
        QCOMPARE(::visibleChildCount(dir).toULongLong(), 2ULL);
        // A folder that does not exist counts as having no children and is not reported as an
        // error.
        QCOMPARE(::visibleChildCount(path(QStringLiteral("missing"))).toULongLong(), 0ULL);
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("kinds");  // letters: p pdf, i image, v video, a audio, t text, r rtf, o office, w previewable
        QTest::newRow("pdf") << QStringLiteral("PDF") << QStringLiteral("pw");
        QTest::newRow("png") << QStringLiteral("png") << QStringLiteral("iw");
        QTest::newRow("JPG") << QStringLiteral("JPG") << QStringLiteral("iw");
        // A video is recognised whatever the letter case, but is not previewable: the row has "v"
        // without "w".
        QTest::newRow("mov") << QStringLiteral("MoV") << QStringLiteral("v");
        QTest::newRow("m4a") << QStringLiteral("m4a") << QStringLiteral("a");
        QTest::newRow("rtf") << QStringLiteral("rtf") << QStringLiteral("tr");
        // One extension may belong to several kinds; "doc" counts as text and as office.
        QTest::newRow("doc") << QStringLiteral("doc") << QStringLiteral("to");
        QTest::newRow("cpp") << QStringLiteral("cpp") << QStringLiteral("t");
        QTest::newRow("csv, octet-stream") << QStringLiteral("csv") << QStringLiteral("o");
        // The table gives "xlsx" and "zip" the same type, yet just the first is office, so with
        // this type the extension itself has to decide.
        QTest::newRow("xlsx, octet-stream") << QStringLiteral("xlsx") << QStringLiteral("o");
        QTest::newRow("zip, octet-stream") << QStringLiteral("zip") << QString();
        QTest::newRow("ppt") << QStringLiteral("ppt") << QStringLiteral("o");
        QTest::newRow("unknown") << QStringLiteral("qqq") << QString();
        QTest::newRow("absent") << QString() << QString();
    }

    void extensions()
    {
        QFETCH(QString, extension);
        QFETCH(QString, kinds);
        setFileMimeTypeLookup(fakeMime);
        // The letters are checked both ways: "pw" demands true from the PDF and previewable checks
        // and false from the other six. An empty string demands false from all eight.
        QCOMPARE(isPDFExtension(extension), kinds.contains(u'p'));
        QCOMPARE(isImageExtension(extension), kinds.contains(u'i'));
        QCOMPARE(isVideoExtension(extension), kinds.contains(u'v'));
        QCOMPARE(isAudioExtension(extension), kinds.contains(u'a'));
        QCOMPARE(isTextExtension(extension), kinds.contains(u't'));
        QCOMPARE(isRTFExtension(extension), kinds.contains(u'r'));
        QCOMPARE(isOfficeExtension(extension), kinds.contains(u'o'));
        QCOMPARE(isPreviewableExtension(extension), kinds.contains(u'w'));
        // Null brings the built-in lookup back, which defaultMimeLookup, run after this test,
        // depends on.
        setFileMimeTypeLookup(nullptr);
    }

    void defaultMimeLookup()
    {
        QCOMPARE(fileMimeTypeForExtension(QStringLiteral("JPG")), QStringLiteral("image/jpeg"));
        // An unknown extension has to give an empty type here, not a general fallback type, or the
        // office check below could not rule it out by type.
        QVERIFY(fileMimeTypeForExtension(QStringLiteral("qqqzz")).isEmpty());
        QVERIFY(isImageExtension(QStringLiteral("png")));
        QVERIFY(isOfficeExtension(QStringLiteral("xls")));
        QVERIFY(!isOfficeExtension(QStringLiteral("qqqzz")));
    }

    void resolveAgentPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("resolved");
        const QString home = m_home.path();
        // With no shared folder the drive prefix is dropped: "C:/x" becomes "/x" and is not placed
        // under the home.
        QTest::newRow("drive entry") << QString() << QStringLiteral("C:/x") << QStringLiteral("/x");
        QTest::newRow("under home") << QString() << QStringLiteral("Documents") << home + QStringLiteral("/Documents");
        QTest::newRow("home itself") << QString() << QString() << home;
        QTest::newRow("shared folder") << QStringLiteral("/srv/share") << QStringLiteral("a/b.txt") << QStringLiteral("/srv/share/a/b.txt");
        // The slash ending the folder and the one starting the relative path are joined into one.
        QTest::newRow("shared folder, slashes") << QStringLiteral("/srv/share/") << QStringLiteral("/a") << QStringLiteral("/srv/share/a");
        QTest::newRow("shared folder, empty") << QStringLiteral("/srv/share") << QString() << QStringLiteral("/srv/share");
        QTest::newRow("shared folder, colon stays") << QStringLiteral("/srv/share") << QStringLiteral("C:/x") << QStringLiteral("/srv/share/C:/x");
        // The two steps up lead from "/srv/share" to "/etc/passwd", outside the folder, so the
        // result is empty.
        QTest::newRow("climbing out of the shared folder") << QStringLiteral("/srv/share") << QStringLiteral("../../etc/passwd") << QString();
        // This resolves to "/srv/share2/x", which begins with the text "/srv/share"; a comparison
        // of prefixes that ignores the separator would accept it.
        QTest::newRow("climbing to a sibling") << QStringLiteral("/srv/share") << QStringLiteral("../share2/x") << QString();
        // Dots that stay inside the folder are accepted, and the path comes back as written, not
        // shortened to "/srv/share/b".
        QTest::newRow("dot-dot inside") << QStringLiteral("/srv/share") << QStringLiteral("a/../b") << QStringLiteral("/srv/share/a/../b");
    }

    void resolveAgentPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        QFETCH(QString, resolved);
        QCOMPARE(::resolveAgentPath(folder, relative), resolved);
    }

    void typesAndSizes()
    {
        const QString file = path(QStringLiteral("sized.bin"));
        writeFile(file, QByteArray(1234, 'x'));
        QVERIFY(!isDirectoryPath(file));
        QVERIFY(isDirectoryPath(m_dir.path()));
        QVERIFY(isReadableFilePath(file));
        QVERIFY(!isReadableFilePath(path(QStringLiteral("missing"))));
        QCOMPARE(fileSizeAtPath(file), 1234ULL);
        QCOMPARE(fileSizeAtPath(path(QStringLiteral("missing"))), 0ULL);
        QVERIFY(isRegularFileType(fileAttributesAtPath(file)));
        QVERIFY(isDirectoryFileType(fileAttributesAtPath(m_dir.path())));

        const QString tree = path(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub")));
        writeFile(tree + QStringLiteral("/a"), QByteArray(100, 'a'));
        writeFile(tree + QStringLiteral("/sub/b"), QByteArray(50, 'b'));
        // The total is the 100 and 50 bytes of the two files plus the size of the "sub" folder
        // entry itself, which depends on the file system and is therefore asked for. The top
        // folder's own entry is not counted.
        QCOMPARE(folderSizeAtPath(tree), 150ULL + fileSizeAtPath(tree + QStringLiteral("/sub")));
        QCOMPARE(folderSizeAtPath(path(QStringLiteral("missing"))), 0ULL);
        // The time is given in seconds since 1970 and must read back as the same number.
        QVERIFY(setFilePathLastModification(file, QVariant(qlonglong(1000000000))));
        QCOMPARE(fileModificationSeconds(file).toULongLong(), 1000000000ULL);
    }

    void copyMoveRename()
    {
        const QString from = path(QStringLiteral("copy-from"));
        const QString to = path(QStringLiteral("copy-to"));
        writeFile(from, "one");
        writeFile(to, "existing");
        QVERIFY(!copyFilePath(from, to));  // never replaces
        QVERIFY(!copyFilePath(from, QString()));
        // With the destination gone the same copy succeeds, which shows that its presence was the
        // reason for the refusal above.
        QVERIFY(QFile::remove(to));
        QVERIFY(copyFilePath(from, to));
        QVERIFY(!moveFilePath(from, to));  // destination exists
        QVERIFY(moveFilePath(from, path(QStringLiteral("moved"))));
        QVERIFY(!QFile::exists(from));
        // Despite their names, renameDirectory and deleteDirectory are used on a regular file here
        // and have to handle it.
        QVERIFY(renameDirectory(path(QStringLiteral("moved")), path(QStringLiteral("renamed"))));
        QVERIFY(deleteDirectory(path(QStringLiteral("renamed"))));
        // Deleting what is already gone reports failure, not success.
        QVERIFY(!deleteDirectory(path(QStringLiteral("renamed"))));
        QVERIFY(!removeFilePath(QString()));
    }

    void moveToSpecifiedFlag()
    {
        const QString dir = path(QStringLiteral("flags"));
        QVERIFY(QDir().mkpath(dir));
        writeFile(dir + QStringLiteral("/a.txt"), "a");
        writeFile(dir + QStringLiteral("/a-x.txt"), "taken");
        QVERIFY(moveFilePathToSpecifiedFlag(dir + QStringLiteral("/a.txt"), QStringLiteral("-x")));
        // The flag goes before the extension, giving "a-x.txt"; as that is taken, a number follows
        // after a space: "a-x (1).txt".
        QVERIFY(QFile::exists(dir + QStringLiteral("/a-x (1).txt")));
        QVERIFY(!moveFilePathToSpecifiedFlag(dir + QStringLiteral("/none.txt"), QStringLiteral("-x")));
        QVERIFY(!moveFilePathToSpecifiedFlag(dir + QStringLiteral("/a-x.txt"), QString()));
    }

    void bindersFolderNames()
    {
        const QString first = createItemInBindersFolder(QStringLiteral("n.txt"), false);
        QCOMPARE(first, bindersFolderPath() + QStringLiteral("/n.txt"));
        // The first call really created "n.txt", so the second finds it taken and puts the number
        // before the extension, without a space.
        QCOMPARE(createItemInBindersFolder(QStringLiteral("n.txt"), false), bindersFolderPath() + QStringLiteral("/n(1).txt"));
        QCOMPARE(createItemInBindersFolder(QStringLiteral("d.x"), true), bindersFolderPath() + QStringLiteral("/d.x"));
        // For a folder the dot is part of the name, so the number goes at the very end: "d.x(1)",
        // not "d(1).x".
        QCOMPARE(createItemInBindersFolder(QStringLiteral("d.x"), true), bindersFolderPath() + QStringLiteral("/d.x(1)"));
        const QString ini = getCreatedSharedItemIniFile(QStringLiteral("share"));
        QCOMPARE(ini, hiddenDataFolder() + QStringLiteral("/share.ini"));
        QVERIFY(QFile::exists(ini));
    }

    // A name search whose creation keeps failing for another reason ends.
    void creationThatKeepsFailingEnds()
    {
        const QString target = path(QStringLiteral("link-target"));
        // The link's target exists, so a failure below comes from the folder the link would go
        // into.
        writeFile(target, "t");
        QVERIFY(QDir().mkpath(bindersFolderPath()));
        // Without the write right no new entry can be made in the folder, whatever name is tried,
        // so counting up to a free name cannot help.
        QVERIFY(QFile::setPermissions(bindersFolderPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (QFileInfo(bindersFolderPath()).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        // Both calls must return, with an empty path as the sign of failure; a search that took
        // every failure for a taken name would hang here.
        QVERIFY(createLinkOnTolvaneFolder(target).isEmpty());
        QVERIFY(createItemInBindersFolder(QStringLiteral("f"), false).isEmpty());
        // Entries can be made in or removed from the folder again once the right is back.
        QFile::setPermissions(bindersFolderPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(tst_PZFileUtility)
#include "tst_PZFileUtility.moc"
