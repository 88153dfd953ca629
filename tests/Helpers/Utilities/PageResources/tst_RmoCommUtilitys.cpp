/*
 * Checks which files may be imported or attached and which icon stands for them, how names for
 * cached files are made, and how archives are unpacked. A fixed MIME table is installed around
 * each test, so type decisions do not depend on the machine. The archive tests write a small zip
 * with minizip, unpack it into a fresh folder and then look at the disk as well as the returned
 * value, because a refused entry makes the whole call report failure while the other entries are
 * still extracted.
 */
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/RmoCommUtilitys.h"
#include "Helpers/Utilities/ZipFileRender.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <QtTest>

#include <zip.h>

namespace {

// Leaves out "pdf", "rtf", "mp4" and "log" so that rows using them show what is decided by the
// extension alone.
QString fakeMime(const QString& extension)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("mkv"), QStringLiteral("video/x-matroska")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
    };
    return table.value(extension.toLower());
}

// One archive member to write; a name ending in a slash stands for a folder and carries no
// content.
struct Entry {
    // Not owned: the text has to outlive the writeZip call, as literals and the callers' local
    // arrays do.
    const char* name;
    QByteArray content;
};

// Writes the members in list order, which is also the order in which the tests expect them to be
// met. Names go in unchecked, so that "../" or absolute ones can be made on purpose.
bool writeZip(const QString& path, const QList<Entry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (const Entry& e : entries) {
        zip_fileinfo info = {};
        if (zipOpenNewFileInZip64(zip, e.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0) != ZIP_OK)
            return false;
        zipWriteInFileInZip(zip, e.content.constData(), unsigned(e.content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, without which the file cannot be read as a
    // zip.
    return zipClose(zip, nullptr) == ZIP_OK;
}

// A file that cannot be opened reads as empty, so comparing with non-empty content also proves
// that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class tst_RmoCommUtilitys : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // QtTest runs this before each row and cleanup after it, even when the row failed, so the
    // table never stays installed for a later one.
    void init() { setFileMimeTypeLookup(fakeMime); }
    void cleanup() { setFileMimeTypeLookup(nullptr); }

    void sizeLimit_data()
    {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<bool>("supported");
        // An empty file is refused like one that is too large; the accepted range is 1 to
        // 100000000 bytes, both ends included.
        QTest::newRow("empty") << 0ULL << false;
        QTest::newRow("one byte") << 1ULL << true;
        QTest::newRow("at the limit") << 100000000ULL << true;
        QTest::newRow("above the limit") << 100000001ULL << false;
    }

    void sizeLimit()
    {
        QFETCH(qulonglong, bytes);
        QFETCH(bool, supported);
        QCOMPARE(RmoCommUtilitys::isSupportFileSizeInPlenzoImporting(QVariant(bytes)), supported);
    }

    void pageResourceTypes_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("icon");
        QTest::newRow("rtf") << QStringLiteral("rtf") << true << QStringLiteral("file_text.png");
        // "PDF" has no type in the table and is in upper case, so both answers rest on the
        // extension compared without regard to case.
        QTest::newRow("PDF") << QStringLiteral("PDF") << true << QStringLiteral("file_pdf.png");
        QTest::newRow("zip") << QStringLiteral("zip") << false << QStringLiteral("file_zip.png");
        QTest::newRow("absent") << QString() << false << QStringLiteral("file.png");
        QTest::newRow("doc") << QStringLiteral("doc") << true << QStringLiteral("file_word.png");
        QTest::newRow("png") << QStringLiteral("png") << true << QStringLiteral("file_image.png");
        QTest::newRow("mkv") << QStringLiteral("mkv") << false << QStringLiteral("file_video.png");
        QTest::newRow("ogg") << QStringLiteral("ogg") << false << QStringLiteral("file_audio.png");
        // Support and icon are separate decisions: "mp4" is accepted by its extension, but without
        // a type it gets the general icon.
        QTest::newRow("mp4 without a type") << QStringLiteral("mp4") << true << QStringLiteral("file.png");
        QTest::newRow("log without a type") << QStringLiteral("log") << true << QStringLiteral("file_text.png");
        // The reverse case: the type "text/csv" earns the text icon, yet the extension is not
        // accepted as a page resource.
        QTest::newRow("csv") << QStringLiteral("csv") << false << QStringLiteral("file_text.png");
        QTest::newRow("xls") << QStringLiteral("xls") << true << QStringLiteral("file_excel.png");
    }

    void pageResourceTypes()
    {
        QFETCH(QString, extension);
        QFETCH(bool, supported);
        QFETCH(QString, icon);
        QCOMPARE(RmoCommUtilitys::isSupportFiletypeInPlenzoPageResource(extension), supported);
        QCOMPARE(RmoCommUtilitys::typeIconNameByFileExtension(extension), icon);
        // Importing has to accept every row, including "zip" and the absent extension that page
        // resources refuse.
        QVERIFY(RmoCommUtilitys::isSupportFiletypeInPlenzoImporting(extension));
    }

    // Every icon the lookups name is a picture of the application's own.
    void typeIconsArePictures_data()
    {
        QTest::addColumn<QString>("kind");
        // The last two kinds are no extensions; the test sends them to the driver and folder
        // lookups instead.
        for (const char* kind : {"rtf", "pdf", "zip", "", "doc", "png", "mkv", "ogg", "xls", "ppt", "driver", "folder"})
            QTest::newRow(*kind ? kind : "no extension") << QString::fromLatin1(kind);
    }

    void typeIconsArePictures()
    {
        QFETCH(QString, kind);
        const QImage icon = kind == QLatin1String("driver") ? RmoCommUtilitys::getTypeIconByDriver()
            : kind == QLatin1String("folder")               ? RmoCommUtilitys::getTypeIconByFolder(QVariant())
                                                            : RmoCommUtilitys::getTypeIconByFileExtension(kind);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(32, 32));
        // Not a blank square: some pixels are drawn, some are left clear.
        int opaque = 0;
        // Counts fully opaque pixels. A picture without an alpha channel would reach all 1024 and
        // fail the upper bound below, as a fully filled square would.
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += qAlpha(icon.pixel(x, y)) == 255;
        QVERIFY2(opaque > 100 && opaque < 32 * 32, qPrintable(QString::number(opaque)));
    }

    void twelveDistinctTypeIcons()
    {
        // Sets drop duplicates, so two lookups ending at the same name would leave fewer than
        // twelve entries.
        QSet<QString> names;
        for (const char* extension : {"rtf", "pdf", "zip", "", "doc", "png", "mkv", "ogg", "xls", "ppt"})
            names.insert(RmoCommUtilitys::typeIconNameByFileExtension(QString::fromLatin1(extension)));
        names << QStringLiteral("driver.png") << QStringLiteral("folder.png");
        QCOMPARE(names.size(), 12);
        QSet<QByteArray> pictures;
        for (const QString& name : names) {
            QFile file(QStringLiteral(":/images/") + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            // Collects file contents, so one picture stored under two names would also be noticed.
            pictures.insert(file.readAll());
        }
        QCOMPARE(pictures.size(), 12);
    }

    void uniqueNames()
    {
        // The name must depend on nothing but the path and the size: the same pair gives the same
        // name, and a size of 11 gives another.
        const QString a = RmoCommUtilitys::getUniqueCachedTempFilePathOfSize(QStringLiteral("/x/Report.PDF"), 10);
        QCOMPARE(a, RmoCommUtilitys::getUniqueCachedTempFilePathOfSize(QStringLiteral("/x/Report.PDF"), 10));
        QVERIFY(a != RmoCommUtilitys::getUniqueCachedTempFilePathOfSize(QStringLiteral("/x/Report.PDF"), 11));
        // The match runs from start to end, so the result is a bare file name with no folder: 32
        // hex digits and the extension in lower case.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.pdf$")).match(a).hasMatch());
        // A fixed moment in UTC, so the machine's time zone plays no part in the date handed over.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
        const QString r1 = RmoCommUtilitys::getUniqueCachedTempFilePathLastRevLastModifiedDate(QStringLiteral("/x/a"), 3, when);
        // "/x/a" has no extension, so nothing follows the 32 digits.
        QCOMPARE(r1.size(), 32);
        QVERIFY(r1 != RmoCommUtilitys::getUniqueCachedTempFilePathLastRevLastModifiedDate(QStringLiteral("/x/a"), 4, when));
        QVERIFY(r1 != RmoCommUtilitys::getUniqueCachedTempFilePathSizeLastModifiedDate(QStringLiteral("/x/a"), 4, when.addSecs(1)));
    }

    void unzipExtracts()
    {
        const QString archive = m_dir.filePath(QStringLiteral("good.zip"));
        // There is no entry for "sub/deeper/", so unpacking has to create that folder for "b.txt"
        // by itself.
        QVERIFY(writeZip(archive, {{"a.txt", "alpha"}, {"sub/", {}}, {"sub/deeper/b.txt", "beta"}}));
        const QString target = m_dir.filePath(QStringLiteral("good"));
        QVERIFY(QDir().mkpath(target));
        QFile existing(target + QStringLiteral("/a.txt"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Longer than the new "alpha", so an overwrite that did not cut the old file first would
        // leave a tail and fail the comparison.
        existing.write("old and longer");
        // The old text has to be on disk before unpacking, or it might be flushed over the new
        // content later.
        existing.close();
        QVERIFY(ZipFileRender::unzipFile(archive, target));
        QCOMPARE(readAll(target + QStringLiteral("/a.txt")), QByteArray("alpha"));
        QCOMPARE(readAll(target + QStringLiteral("/sub/deeper/b.txt")), QByteArray("beta"));
        QVERIFY(!ZipFileRender::unzipFile(m_dir.filePath(QStringLiteral("missing.zip")), target));
    }

    void unzipRefusesEntriesLeavingTheFolder_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("../escaped.txt");
        // It enters "sub" and climbs two levels, ending at the same place as "../escaped.txt";
        // looking just at the start of the name would miss it.
        QTest::newRow("deep parent") << QByteArray("sub/../../escaped.txt");
        QTest::newRow("absolute") << QByteArray("/tmp/escaped-absolute.txt");
        // Backslashes are ordinary characters in Unix file names, yet the entry has to be refused
        // here too.
        QTest::newRow("backslash parent") << QByteArray("..\\escaped.txt");
        QTest::newRow("drive") << QByteArray("C:/escaped.txt");
    }

    void unzipRefusesEntriesLeavingTheFolder()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("evil.zip"));
        // The good entry comes first, so its content below shows that a refusal does not undo what
        // was already extracted.
        QVERIFY(writeZip(archive, {{"fine.txt", "ok"}, {name.constData(), "evil"}}));
        // Neither "inner" nor "target" exists yet, so unpacking also has to create its
        // destination. The nesting keeps places reached by climbing within the temporary
        // directory.
        const QString target = dir.filePath(QStringLiteral("inner/target"));
        QVERIFY(!ZipFileRender::unzipFile(archive, target));
        QCOMPARE(readAll(target + QStringLiteral("/fine.txt")), QByteArray("ok"));
        // One level above the target is where the "../" names would land; the next check covers
        // one level more.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("inner/escaped.txt"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped-absolute.txt")));
    }

    void unzipRefusesANameLongerThanItsBuffer()
    {
        QTemporaryDir dir;
        // Folders of short names, 5000 bytes in all: read past its end, the
        // name would make folders before the cut.
        QByteArray name = QByteArray("long/").repeated(999) + "x.txt";
        QCOMPARE(name.size(), 5000);
        const QString archive = dir.filePath(QStringLiteral("long.zip"));
        // The long name stands between two short ones, so the test tells skipping that entry from
        // stopping at it.
        QVERIFY(writeZip(archive, {{"before.txt", "one"}, {name.constData(), "long"}, {"after.txt", "two"}}));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(!ZipFileRender::unzipFile(archive, target));
        QCOMPARE(readAll(target + QStringLiteral("/before.txt")), QByteArray("one"));
        QCOMPARE(readAll(target + QStringLiteral("/after.txt")), QByteArray("two"));
        // The complete listing, hidden entries included, proves that no "long" folder was made.
        // Entries come sorted by name, hence "after" first.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("after.txt"), QStringLiteral("before.txt")}));
    }

    // The name as the library leaves it: what it wrote, then bytes it did
    // not write (here a readable run of them, so that a name read past its
    // room would show them). Only a name that fits is read, and only its own.
    void entryNameIsReadOnlyWithinItsRoom_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("read");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("short") << 10 << true;
        // The room counts name bytes without a closing zero: 4095 still fits and 4096 does not.
        QTest::newRow("filling the room") << 4095 << true;
        QTest::newRow("one byte more") << 4096 << false;
        QTest::newRow("5000 bytes") << 5000 << false;
        QTest::newRow("the largest the archive holds") << 0xffff << false;
    }
    // Calls entryName directly, as the lengths and leftover bytes could not be set up exactly
    // through a real archive.
    void entryNameIsReadOnlyWithinItsRoom()
    {
        QFETCH(int, length);
        QFETCH(bool, read);
        constexpr int kRoom = 4095;
        // 4095 is 819 times the five characters of "long/", so the remainder adds nothing; it
        // keeps the size right should the room change.
        QByteArray buffer = QByteArray("long/").repeated(kRoom / 5) + QByteArray(kRoom % 5, 'n');
        QCOMPARE(buffer.size(), kRoom);
        // Adds 72000 bytes, which puts even the 65535 length inside the buffer, so a wrong read
        // shows as a wrong result and not as a crash.
        buffer += QByteArray("/../../escaped.txt").repeated(4000);
        // No value means that the name did not fit, which differs from the valid empty name of
        // length 0.
        const std::optional<QString> name = ZipFileRender::entryName(buffer.constData(), kRoom, quint64(length));
        QCOMPARE(name.has_value(), read);
        if (read)
            QCOMPARE(*name, QString::fromLatin1(buffer.left(length)));
    }

    void unzipNeverWritesThroughLinks()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        // The link sits inside the target but leads outside, so the path "linked/x.txt" looks
        // harmless as text and just a check on disk can tell.
        QVERIFY(QFile::link(outside, target + QStringLiteral("/linked")));
        QFile victim(dir.filePath(QStringLiteral("victim")));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        victim.close();
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("victim")), target + QStringLiteral("/file-link")));
        const QString archive = dir.filePath(QStringLiteral("links.zip"));
        // The two links are treated differently: an entry below a linked folder is refused, while
        // an entry with the name of a linked file takes the link's place.
        QVERIFY(writeZip(archive, {{"linked/x.txt", "evil"}, {"file-link", "replaced"}}));
        QVERIFY(!ZipFileRender::unzipFile(archive, target));
        QVERIFY(!QFile::exists(outside + QStringLiteral("/x.txt")));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("victim"))), QByteArray("keep"));
        // Together with the unchanged "victim" this shows that the link was replaced by a file of
        // its own and not written through.
        QCOMPARE(readAll(target + QStringLiteral("/file-link")), QByteArray("replaced"));
    }
};

// No GUI application is started; QImage can load and inspect the icons without one.
QTEST_GUILESS_MAIN(tst_RmoCommUtilitys)
#include "tst_RmoCommUtilitys.moc"
