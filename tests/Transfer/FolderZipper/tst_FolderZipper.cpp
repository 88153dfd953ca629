// Folders zipped for upload: the archive passes unzip's own test and gives
// back every file byte for byte, whatever the mix of sizes and names. The file
// past 4 GiB has a test of its own (tst_FolderZipperLarge).
#include "Transfer/PZFolderZipper.h"
#include "Transfer/FolderZipper/ZipperTestFiles.h"
#include "Transfer/PZUploadTask.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <ctime>
#include <sys/resource.h>

namespace {
using namespace ZipperTestFiles;

// The tests build folders from lists of file specs, zip them with PZFolderZipper and judge the
// archive from outside, through unzip and Python's zipfile. makeFolder writes known bytes to disk,
// and digestsOf reduces a tree to a map, so the source and the unpacked copy can be compared in
// one step. Other tests cover times and modes, symbolic links, a stop request and a write that
// fails part way. Each test works in a temporary folder of its own, with the archive beside the
// source folder and not inside it, so the archive cannot become part of its own input.
struct FileSpec {
    QString name;
    qint64 size = 0;
    bool random = false;
    // A name ending in "/" is an empty folder.
};
using Folder = QList<FileSpec>;

// Creates the folder tree and returns false at the first entry that cannot be made, leaving what
// was written so far. The contents depend on the size, the kind and the position in the list, so
// the same list gives the same bytes on each run.
bool makeFolder(const QString& root, const Folder& folder)
{
    QDir().mkpath(root);
    quint32 seed = 1;
    for (const FileSpec& spec : folder) {
        const QString path = QDir(root).filePath(spec.name);
        if (spec.name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            // An empty folder uses up no seed, so adding one to a list leaves the contents of the
            // files after it as they were.
            continue;
        }
        // The result is not checked here: if the parent folder is missing, opening the file fails
        // next and reports it.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray bytes = spec.random ? randomBytes(spec.size, seed) : textBytes(spec.size, seed);
        if (f.write(bytes) != bytes.size())
            return false;
        // A new seed for each file makes two files of equal size differ, so contents swapped
        // between two names would show in the digests.
        ++seed;
    }
    return true;
}

// Each file's digest, and each empty folder (its name ending in "/").
QMap<QString, QByteArray> digestsOf(const QString& root)
{
    QMap<QString, QByteArray> out;
    // Without the Hidden flag, names such as ".hidden/.env" would be missing from both maps and
    // their loss would go unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            // A folder with something in it is already implied by the paths below it, so just the
            // empty ones get an entry. Hidden entries count as content here.
            if (QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                out.insert(QDir(root).relativeFilePath(path) + QLatin1Char('/'), QByteArray());
            continue;
        }
        QFile f(path);
        // A file that cannot be read is left out of the map, which then comes out smaller than the
        // list of specs; archiveGivesBackEveryFile compares the two sizes.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reads through the device and hashes as it goes, so a big file is not held in memory
        // whole.
        hash.addData(&f);
        out.insert(QDir(root).relativeFilePath(path), hash.result());
    }
    return out;
}

// Returns unzip's exit code, or -1 if it did not start, ran past five minutes or crashed. Standard
// error is merged into the output, so warnings reach the caller too.
int runUnzip(const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unzip"), arguments);
    if (!p.waitForStarted() || !p.waitForFinished(300000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every entry as Python's zipfile reads it: name -> {mode (the Unix one from
// the external attributes), data (Latin-1)}.
QJsonObject entriesReadBack(const QString& archive)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "print(json.dumps({i.filename: {'mode': i.external_attr >> 16,"
                            " 'data': z.read(i).decode('latin-1')} for i in z.infolist()}))\n"),
             archive});
    // A failure gives an empty object, which the entry counts in the link test then turn into a
    // failed check.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Spreads the files over 37 folders, with sizes from 0 to 2999 bytes and each eleventh file as
// noise. For i = 500 this gives "part19/note 500.txt" with 3500 % 3000 = 500 bytes of text; i = 0
// is an empty file.
Folder manySmallFiles(int count)
{
    Folder f;
    for (int i = 0; i < count; ++i)
        f.append({QStringLiteral("part%1/note %2.txt").arg(i % 37).arg(i), qint64(i * 7 % 3000), i % 11 == 0});
    return f;
}

// Past 65,535 entries the archive's end needs its 64-bit record.
Folder moreEntriesThanASixteenBitCount()
{
    Folder f;
    // 65,600 files are past the limit by their own number, whether or not folders get entries.
    // Sizes of 0 to 2 bytes keep the run short: i = 65 is "d1/65" with 2 bytes.
    for (int i = 0; i < 65600; ++i)
        f.append({QStringLiteral("d%1/%2").arg(i % 64).arg(i), qint64(i % 3)});
    return f;
}
}  // namespace

class tst_FolderZipper : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole test class, so none of the tests below has to
        // look for unzip again.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
    }

    void archiveGivesBackEveryFile_data()
    {
        QTest::addColumn<Folder>("folder");
        QTest::newRow("one empty file") << Folder{{QStringLiteral("empty.txt"), 0}};
        QTest::newRow("exactly one piece") << Folder{{QStringLiteral("a.txt"), 256 * kKiB}};
        // With the 256 KiB of the row above as one piece, this is twelve full pieces and a last
        // one of 12,345 bytes.
        QTest::newRow("text over several pieces") << Folder{{QStringLiteral("long.txt"), 3 * kMiB + 12345}};
        QTest::newRow("incompressible over several pieces") << Folder{{QStringLiteral("noise.bin"), kMiB + 77, true}};
        // Two of the sizes, 2 MiB + 1 and 256 KiB + 1, leave a last piece of a single byte. The
        // empty file stands between others, so a slip in its sizes would upset what follows it.
        QTest::newRow("large and small mixed")
            << Folder{{QStringLiteral("a/b/c/deep.txt"), 10},
                      {QStringLiteral("big.log"), 2 * kMiB + 1},
                      {QStringLiteral("b/empty"), 0},
                      {QStringLiteral("b/noise"), 300 * kKiB, true},
                      {QStringLiteral("z.txt"), 256 * kKiB + 1}};
        QTest::newRow("names in UTF-8 and hidden files")
            << Folder{{QStringLiteral("Bücher/Übersicht ☃.txt"), 4000},
                      {QStringLiteral(".hidden/.env"), 100},
                      {QStringLiteral("日本語/メモ.md"), 70000}};
        QTest::newRow("many small files") << manySmallFiles(3000);
        // "e/hollow/" lies beside a file in the same folder, while "b/c/d/" is the lone content of
        // its parents, so both kinds have to come back.
        QTest::newRow("empty folders beside files")
            << Folder{{QStringLiteral("a/empty/")},
                      {QStringLiteral("b/c/d/")},
                      {QStringLiteral("e/f.txt"), 10},
                      {QStringLiteral("e/hollow/")},
                      {QStringLiteral("Leer ☃/")}};
        QTest::newRow("more entries than a 16-bit count") << moreEntriesThanASixteenBitCount();
    }

    void archiveGivesBackEveryFile()
    {
        QFETCH(Folder, folder);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Docs"));
        QVERIFY(makeFolder(source, folder));
        const QString archive = dir.filePath(QStringLiteral("Docs.zip"));
        QVERIFY(PZFolderZipper::zipFolder(source, archive));

        QByteArray said;
        QCOMPARE(runUnzip({QStringLiteral("-t"), archive}, &said), 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(runUnzip({QStringLiteral("-q"), archive, QStringLiteral("-d"), out}, &said), 0);
        // With -q unzip prints nothing when all is well, so any text here is a warning, even where
        // the exit code was 0.
        QVERIFY2(said.isEmpty(), said.constData());
        const QMap<QString, QByteArray> expected = digestsOf(source);
        // Guards the comparison below: if a file had not been written or could not be read, both
        // maps could lack it and still be equal. It needs distinct names in the list, and folders
        // named with "/" that really are empty.
        QCOMPARE(expected.size(), folder.size());
        // The unpacked tree is compared directly with the source folder, so entry names must be
        // relative to that folder, with no "Docs/" in front.
        QCOMPARE(digestsOf(out), expected);
    }

    // unzip sets each file's time and mode back from the archive.
    void timesAndModesComeBack()
    {
        // Away from UTC, so that a time stored in the wrong zone shows.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Docs"));
        QVERIFY(makeFolder(source,
                           {{QStringLiteral("old.txt"), 1000},
                            {QStringLiteral("private/key.txt"), 300 * kKiB},
                            {QStringLiteral("tools/run.sh"), 50}}));
        struct Expected {
            QString name;
            QDateTime modified;
            QFile::Permissions permissions;
        };
        // In octal the three sets are 0644 for shared, 0600 for own and 0755 for runnable. The
        // owner can write in each.
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
        const QFile::Permissions runnable = shared | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        // The dates fall on both sides of the clock change: February and December are one hour
        // ahead of UTC in Berlin, July is two. The seconds are even because the classic zip time
        // field counts in steps of two.
        const QList<Expected> expected = {
            {QStringLiteral("old.txt"), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), shared},
            {QStringLiteral("private/key.txt"), QDateTime(QDate(2031, 12, 30), QTime(23, 58, 58)), own},
            {QStringLiteral("tools/run.sh"), QDateTime(QDate(2019, 7, 1), QTime(12, 0, 0)), runnable},
        };
        for (const Expected& e : expected) {
            QFile f(QDir(source).filePath(e.name));
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Set after makeFolder has written the contents, since a later write would move the
            // time again. The change of permissions that follows leaves the modification time
            // alone.
            QVERIFY(f.setFileTime(e.modified, QFileDevice::FileModificationTime));
            QVERIFY(f.setPermissions(e.permissions));
        }
        const QString archive = dir.filePath(QStringLiteral("Docs.zip"));
        QVERIFY(PZFolderZipper::zipFolder(source, archive));
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(runUnzip({QStringLiteral("-q"), archive, QStringLiteral("-d"), out}), 0);
        for (const Expected& e : expected) {
            const QFileInfo back(QDir(out).filePath(e.name));
            QVERIFY2(back.exists(), qPrintable(e.name));
            QCOMPARE(back.lastModified(), e.modified);
            // The mask keeps Qt's owner, group and other bits and drops the user bits, which
            // describe whoever runs the test. For 0644 the file reports 0x6644 to its owner, and
            // 0x6644 & 0x7077 is 0x6044, the value built from the flags above.
            QCOMPARE(back.permissions() & 0x7077, e.permissions & 0x7077);
        }
    }

    void linksInsideStayLinksOthersAreNamed_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("kept");
        QTest::newRow("beside its file") << "docs/latest.txt"
                                         << "report.txt" << true;
        // The target is read from the link's own folder: one step up from "docs" is the top folder
        // itself, so this one stays inside.
        QTest::newRow("up and down again") << "docs/readme link"
                                           << "../readme.txt" << true;
        QTest::newRow("to a folder inside") << "all docs"
                                            << "./docs/" << true;
        // The target does not exist, yet the link is kept: where the path leads decides, not
        // whether something is there.
        QTest::newRow("to nothing, inside") << "docs/ghost"
                                            << "missing.txt" << true;
        QTest::newRow("out of the folder") << "escape"
                                           << "../outside.txt" << false;
        QTest::newRow("out from below") << "docs/deep"
                                        << "../../outside.txt" << false;
        // This ends at a file inside the folder, but the path leaves the folder on its way and
        // depends on the name "Docs". Unpacked under another name, as into "out" below, the link
        // would lead nowhere, so it counts as pointing outside.
        QTest::newRow("out and back in") << "round"
                                         << "../Docs/readme.txt" << false;
        QTest::newRow("by an absolute path") << "absolute"
                                             << "/etc/hostname" << false;
    }
    void linksInsideStayLinksOthersAreNamed()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, kept);
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 reads the archive back");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Docs"));
        QVERIFY(makeFolder(source, {{QStringLiteral("readme.txt"), 100}, {QStringLiteral("docs/report.txt"), 2000}}));
        // The file beside "Docs" really exists, so the links to it are left out for where they
        // point and not because they dangle.
        QVERIFY(makeFolder(dir.path(), {{QStringLiteral("outside.txt"), 10}}));
        // On Unix the target text is stored in the link just as given, relative parts included;
        // the check of the entry's data below compares with that same text.
        QVERIFY(QFile::link(target, QDir(source).filePath(link)));
        const QString archive = dir.filePath(QStringLiteral("Docs.zip"));
        QStringList leftOut;
        QVERIFY(PZFolderZipper::zipFolder(source, archive, 6, nullptr, &leftOut));
        // zipFolder still succeeds when it leaves a link out; the list is where the caller learns
        // of it. Names in it are relative to the zipped folder.
        QCOMPARE(leftOut, kept ? QStringList() : QStringList{link});
        const QJsonObject entries = entriesReadBack(archive);
        // Masks out the file type bits of the Unix mode: 0100000 is a regular file, where a link
        // has 0120000.
        QCOMPARE(entries.value(QStringLiteral("readme.txt")).toObject().value(QStringLiteral("mode")).toInt() & 0170000, 0100000);
        // The two files, and the link if it was kept. The folder "docs" has no entry of its own,
        // as it is not empty.
        QCOMPARE(entries.size(), kept ? 3 : 2);
        if (kept) {
            const QJsonObject entry = entries.value(link).toObject();
            // The type bits of a symbolic link with all permission bits set. The data of such an
            // entry is the target path, which the next check reads.
            QCOMPARE(entry.value(QStringLiteral("mode")).toInt(), 0120777);
            QCOMPARE(entry.value(QStringLiteral("data")).toString(), target);
        } else {
            QVERIFY(!entries.contains(link));
        }
        // unzip's own check passes, and what it unpacks is a link again.
        QCOMPARE(runUnzip({QStringLiteral("-tq"), archive}), 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(runUnzip({QStringLiteral("-q"), archive, QStringLiteral("-d"), out}), 0);
        // isSymLink looks at the link itself, so it also holds for the one whose target is
        // missing. For a link left out nothing exists at that path, and it gives false.
        QCOMPARE(QFileInfo(QDir(out).filePath(link)).isSymLink(), kept);
        // symLinkTarget gives an absolute path, so the expected one is built from the link's
        // folder and cleaned: "out/docs/../readme.txt" becomes "out/readme.txt".
        if (kept)
            QCOMPARE(QFile::symLinkTarget(QDir(out).filePath(link)),
                     QDir::cleanPath(QFileInfo(QDir(out).filePath(link)).absolutePath() + QLatin1Char('/') + target));
    }

    // What the upload prepares from a chosen folder names the links left out,
    // as the user is told of them.
    void preparedFolderNamesItsLeftOutLinks()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Docs"));
        QVERIFY(makeFolder(source, {{QStringLiteral("readme.txt"), 100}, {QStringLiteral("docs/report.txt"), 2000}}));
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), QDir(source).filePath(QStringLiteral("docs/host"))));
        // From "docs" the first step up is "Docs" and the second is its parent, so this link
        // points outside. The link made next stays within "docs" and must not be named.
        QVERIFY(QFile::link(QStringLiteral("../.."), QDir(source).filePath(QStringLiteral("docs/up"))));
        QVERIFY(QFile::link(QStringLiteral("report.txt"), QDir(source).filePath(QStringLiteral("docs/same"))));
        QStringList leftOut;
        const QStringList prepared
            = PZUploadTask::prepareFiles({QUrl::fromLocalFile(source)}, dir.filePath(QStringLiteral("work")), nullptr, &leftOut);
        QCOMPARE(prepared.size(), 1);
        QVERIFY(prepared.first().endsWith(QLatin1String("/Docs.zip")));
        // Sorted because the order in which the links are found is not part of what is checked.
        leftOut.sort();
        // The names here begin with the chosen folder's own name, unlike those zipFolder reports,
        // so the user can tell which folder a link was in.
        QCOMPARE(leftOut, (QStringList{QStringLiteral("Docs/docs/host"), QStringLiteral("Docs/docs/up")}));
        QCOMPARE(PZFolderZipper::leftOutLinksText(leftOut),
                 QStringLiteral("Links that point outside their folder were left out of the upload: "
                                "\u201CDocs/docs/host\u201D, \u201CDocs/docs/up\u201D."));
        // With nothing left out the text is empty, so there is no message to show.
        QCOMPARE(PZFolderZipper::leftOutLinksText({}), QString());
    }

    void stoppedZippingLeavesNoArchive()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Docs"));
        QVERIFY(makeFolder(source, manySmallFiles(50)));
        const QString archive = dir.filePath(QStringLiteral("Docs.zip"));
        // Set before the call, so the result does not depend on timing: the zipper has to notice
        // the request within its own run.
        const std::atomic_bool stop{true};
        QVERIFY(!PZFolderZipper::zipFolder(source, archive, 6, &stop));
        QVERIFY(!QFile::exists(archive));
    }

    // A full disk, made by a file size limit: the zip fails and leaves nothing.
    void writeFailureLeavesNoArchive_data()
    {
        QTest::addColumn<Folder>("folder");
        QTest::addColumn<qint64>("limit");
        // Noise hardly shrinks, so 3 MiB of it runs into the 2 MiB limit while the file's data is
        // still being written.
        QTest::newRow("inside one large file") << Folder{{QStringLiteral("noise.bin"), 3 * kMiB, true}} << 2 * kMiB;
        // The 0 is a marker: the test then takes the limit from the size of a finished archive.
        QTest::newRow("in the list at the end") << manySmallFiles(2000) << 0LL;
    }

    void writeFailureLeavesNoArchive()
    {
        QFETCH(Folder, folder);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Docs"));
        QVERIFY(makeFolder(source, folder));
        const QString archive = dir.filePath(QStringLiteral("Docs.zip"));
        if (limit == 0) {
            // Just short of the whole archive: only its central directory is cut.
            QVERIFY(PZFolderZipper::zipFolder(source, archive));
            // The list has 2000 entries of at least 46 bytes each, and the closing record after it
            // is far shorter than 100 bytes, so the cut falls within the list, after the files'
            // data.
            limit = QFileInfo(archive).size() - 100;
            // Removed so that the last check of the test sees just what the failing run leaves
            // behind.
            QVERIFY(QFile::remove(archive));
        }
        // By default this signal ends the process when a write passes the size limit. Ignored, the
        // write fails with an error instead, as on a full disk.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Just the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit and the signal handler are restored. A
        // failed QVERIFY returns at once, and the low limit would then stay in force for the rest
        // of the process.
        const bool zipped = PZFolderZipper::zipFolder(source, archive);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!zipped);
        QVERIFY(!QFile::exists(archive));
    }
};

QTEST_GUILESS_MAIN(tst_FolderZipper)
#include "tst_FolderZipper.moc"
