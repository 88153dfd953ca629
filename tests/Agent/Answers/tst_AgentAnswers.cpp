// The agent's answers to a device's requests, end to end: the service sends
// what a mobile device asks for to the agent, the agent manager answers, and
// the service keeps what arrives for the device.
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "Platform/UserDefaults.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateKeyring.h"
#include "Support/SdkRecorder.h"
#include "Support/SdkSignIn.h"
#include "Support/ServiceProcess.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("answers pass 9");
const QString kEmail = QStringLiteral("answers@example.test");

// Records how the agent's start ended so that initTestCase can wait on two flags. Both start out
// false, and each callback sets its own, so both being false means no outcome has been reported
// yet.
class StartRecorder : public QObject, public PZAgentManagerDelegate {
public:
    bool started = false;
    bool failed = false;
    // Answers yes for the two outcomes overridden below and no for every other report, so the base
    // class's other callbacks need no override here.
    bool respondsToAgentReport(Report report) const override
    {
        return report == Report::StartAgentSuccess || report == Report::StartAgentFailed;
    }
    void agentManagerStartAgentSuccess(PZAgentManager*, const QString&) override { started = true; }
    void agentManagerStartAgentFailedWithMessage(PZAgentManager*, qint32, const QString&) override { failed = true; }
};

// Makes the parent folders first, so a nested name such as "docs/.hidden/inner.txt" needs no
// setup. QVERIFY and QCOMPARE return from this helper alone when they fail: the test is marked
// failed, but the calling function carries on with its next line.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Writes a plain one-colour picture whose pixel size is the part that matters: the preview rows
// work out their expected sizes from it. The format is passed explicitly instead of being taken
// from the file name.
void writeImage(const QString& path, const QSize& size, const char* format)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, format));
}

// Writes a two-page document with text on the first page and nothing on the second. Page size and
// margins are set before the painter begins, because once painting has started a new size applies
// from the next page on.
void writePdf(const QString& path, const QSizeF& points)
{
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("first page"));
    // Adds the blank second page, so the preview is made from a document of more than one page.
    writer.newPage();
}

// Gives the digest as lower-case hex, the form the "md5" field of an answer is compared in.
QByteArray md5Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Picks the names of one type out of a listing and keeps their order and any repeats. An entry
// without a type matches none of the types asked for, and an empty listing gives an empty list.
QStringList namesOf(const QJsonArray& entries, const QString& type)
{
    QStringList names;
    for (const QJsonValue& v : entries)
        if (v.toObject().value(QStringLiteral("type")).toString() == type)
            names << v.toObject().value(QStringLiteral("name")).toString();
    return names;
}
}

// Runs a real service process, a signed-in session and an agent manager side by side, with a
// folder tree on disk as the thing shared. A test sends a request through the driver connection
// with ask, waits in answerOf, and reads the delivered bytes from the service's data folder with
// fileOf; request joins the first two. The tree, the account and the agent are made once in
// initTestCase and shared by all tests, so a test that adds files under m_shared removes them
// again, while init puts the sharing preference back before every test and data row.
class tst_AgentAnswers : public QObject {
    Q_OBJECT

private:
    PrivateKeyring m_keyring;
    QString m_home;
    QString m_shared;
    QTemporaryDir m_serviceData;
    QTemporaryDir m_sdkData;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QString m_userId;
    // Declared before the session and the login model, so it outlives both of them if they are
    // left to be destroyed with the fixture.
    SdkRecorder m_rec;
    std::unique_ptr<RiZevadoRED> m_session;
    std::unique_ptr<UserRegisterLoginModel> m_login;
    std::unique_ptr<PZAgentManager> m_manager;
    // The exact bytes of big.bin, kept in memory to compare with what arrives.
    QByteArray m_big;

    // The manager is built with a plain pointer to this object, so it has to stay alive as long as
    // the manager does; cleanupTestCase resets the manager first for that reason.
    std::unique_ptr<PZAgentInformation> m_info;
    PZAgentInformation* info() const { return m_info.get(); }

    // Shares one folder under the name "Shared". Device paths then begin with that name, so
    // "Shared/notes.txt" means notes.txt inside m_shared.
    void shareSpecificFolder() { info()->setPreferencesFolders({QVariantMap{{"name", "Shared"}, {"path", m_shared}}}); }
    // An empty list of folders stands for sharing everything: paths are then relative to the home
    // folder, and the top level also offers drives.
    void shareAllFolders() { info()->setPreferencesFolders({}); }

    // Sends a request and returns its id at once, without waiting for the answer, which lets
    // fetchesAtOnceMakeNoCopies have several under way together. A reply without a request_id
    // gives an empty string. Width and height matter to previews and stay 0 for the other kinds.
    QString ask(const QString& kind, const QString& path, int width = 0, int height = 0)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_userId);
        args.insert(QStringLiteral("kind"), kind);
        args.insert(QStringLiteral("parent_path"), path);
        args.insert(QStringLiteral("width"), width);
        args.insert(QStringLiteral("height"), height);
        return m_driver.result(QStringLiteral("driver.agentRequest"), args).value(QStringLiteral("request_id")).toString();
    }

    // Polls the service until the request is answered. The limit of 90 seconds is tested before
    // each poll, so the last poll may run past it. On a timeout the result is an empty object,
    // whose "type" reads as an empty string and so fails the callers' first comparison.
    QJsonObject answerOf(const QString& requestId)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 90000) {
            QJsonObject args;
            args.insert(QStringLiteral("request_id"), requestId);
            args.insert(QStringLiteral("wait_ms"), 5000);
            const QJsonObject r = m_driver.result(QStringLiteral("driver.agentAnswer"), args);
            if (r.value(QStringLiteral("state")).toString() == QLatin1String("answered"))
                return r.value(QStringLiteral("answer")).toObject();
            // The manager and the session were made in this thread, so pending events are handled
            // between polls, for at most 50 ms a time, to let their work go on while the test
            // waits.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return QJsonObject();
    }

    // Asks and waits in one step. A request that got no id returns an empty object straight away
    // instead of spending the whole wait in answerOf.
    QJsonObject request(const QString& kind, const QString& path, int width = 0, int height = 0)
    {
        const QString id = ask(kind, path, width, height);
        if (id.isEmpty())
            return QJsonObject();
        QJsonObject answer = answerOf(id);
        // The id is added to the answer because fileOf builds the name of the delivered file from
        // it.
        answer.insert(QStringLiteral("request_id"), id);
        return answer;
    }

    // What the device received as a file, as the service keeps it.
    QByteArray fileOf(const QJsonObject& answer) const
    {
        // The file is named after the request id. When there is no such file the result is empty
        // bytes, which is how the refused requests check that nothing was delivered.
        QFile f(QDir(m_serviceData.path()).filePath(QStringLiteral("agent-answers/") + answer.value(QStringLiteral("request_id")).toString()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Lists hidden entries too, so a temporary file with a leading dot would also be noticed. A
    // folder that does not exist gives an empty list, the same as one that has been emptied.
    QStringList leftInTemporaryFolder() const
    {
        return QDir(m_session->getResourceTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Comes first because the home folder, the defaults file and the file outside home are all
        // placed by the paths the keyring gives.
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
        // The keyring's private home is the one the agent shares from.
        m_home = m_keyring.home();
        m_shared = QDir(m_home).filePath(QStringLiteral("Shared"));
        // Points the defaults at a file in the keyring's own folder. The variable has to be set
        // before the reset on the next line and before m_info is built on the standard defaults
        // further down.
        qputenv("RAVELO_DEFAULTS_FILE", (m_keyring.folder() + QStringLiteral("/defaults.conf")).toLocal8Bit());
        UserDefaults::resetStandardUserDefaults();

        // The home folder: one shared folder, one private, one hidden.
        writeImage(QDir(m_shared).filePath(QStringLiteral("photo.png")), QSize(640, 480), "PNG");
        // Taller than wide, unlike photo.png, so the previews cover a fit limited by height as
        // well as one limited by width.
        writeImage(QDir(m_shared).filePath(QStringLiteral("picture.jpg")), QSize(300, 900), "JPEG");
        writePdf(QDir(m_shared).filePath(QStringLiteral("report.pdf")), QSizeF(612, 792));
        writeFile(QDir(m_shared).filePath(QStringLiteral("notes.txt")), "some notes\n");
        // The name makes it count as previewable, but the contents cannot be decoded. This
        // separates a failed preview, code 500, from a file that is not offered for preview, code
        // 403.
        writeFile(QDir(m_shared).filePath(QStringLiteral("broken.jpg")), "\xff\xd8\xff not a picture");
        writeFile(QDir(m_shared).filePath(QStringLiteral(".secret.txt")), "hidden\n");
        writeImage(QDir(m_shared).filePath(QStringLiteral(".secret.png")), QSize(20, 20), "PNG");
        writeFile(QDir(m_shared).filePath(QStringLiteral("docs/a.txt")), "a\n");
        // The file's own name is visible and just its folder is hidden, so refusing it takes a
        // look at every part of the path and not the last one alone.
        writeFile(QDir(m_shared).filePath(QStringLiteral("docs/.hidden/inner.txt")), "inner\n");
        // This folder holds nothing but hidden entries. It still appears in its parent's listing,
        // yet opening it answers 404, just as the empty folder does.
        writeFile(QDir(m_shared).filePath(QStringLiteral("only-hidden/.DS_Store")), "x");
        writeFile(QDir(m_shared).filePath(QStringLiteral("only-hidden/.hidden")), "x");
        QVERIFY(QDir(m_shared).mkpath(QStringLiteral("empty")));
        writeFile(QDir(m_home).filePath(QStringLiteral("Private/secret.txt")), "private\n");
        writeImage(QDir(m_home).filePath(QStringLiteral("Private/photo.png")), QSize(40, 40), "PNG");
        writeFile(QDir(m_home).filePath(QStringLiteral(".config-like/x.txt")), "hidden folder\n");
        writeFile(QDir(m_keyring.folder()).filePath(QStringLiteral("outside.txt")), "outside home\n");
        // Five links cover the cases: one to a folder outside the shared one, one to a folder
        // inside, one to a visible file, one to nothing and one with a visible name whose target
        // is hidden. QFile::link makes the dangling one without needing its target to exist.
        QVERIFY(QFile::link(QDir(m_home).filePath(QStringLiteral("Private")), QDir(m_shared).filePath(QStringLiteral("link-out"))));
        QVERIFY(QFile::link(QDir(m_shared).filePath(QStringLiteral("docs")), QDir(m_shared).filePath(QStringLiteral("link-in"))));
        QVERIFY(QFile::link(QDir(m_shared).filePath(QStringLiteral("notes.txt")), QDir(m_shared).filePath(QStringLiteral("link-file"))));
        QVERIFY(QFile::link(QDir(m_shared).filePath(QStringLiteral("nowhere")), QDir(m_shared).filePath(QStringLiteral("dangling"))));
        QVERIFY(QFile::link(QDir(m_shared).filePath(QStringLiteral(".secret.txt")), QDir(m_shared).filePath(QStringLiteral("to-hidden.txt"))));
        // 50 MiB, which is 52,428,800 bytes.
        m_big.resize(50 * 1024 * 1024);
        // The bytes vary so that lost or shifted data changes the digest: index 1 gives 7919 >> 3
        // = 989, kept as its low byte 221. The pattern repeats every 2048 bytes. The index is a
        // qsizetype because the product passes 400 thousand million near the end, far beyond a
        // 32-bit int.
        for (qsizetype i = 0; i < m_big.size(); ++i)
            m_big[i] = char((i * 7919) >> 3);
        writeFile(QDir(m_shared).filePath(QStringLiteral("big.bin")), m_big);

        QVERIFY(m_serviceData.isValid());
        QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));
        QJsonObject account;
        account.insert(QStringLiteral("email"), kEmail);
        account.insert(QStringLiteral("password"), kPassword);
        // The service's id for the account, which every later request names as its user. The
        // account has to exist before the session signs in with the same email and password.
        m_userId = m_driver.result(QStringLiteral("driver.createAccount"), account).value(QStringLiteral("user_id")).toString();
        QVERIFY(!m_userId.isEmpty());
        QVERIFY(signInSdkSession(m_session, m_login, m_rec, kApp, m_sdkData.path(), kEmail, kPassword));
        m_info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
        m_manager = std::make_unique<PZAgentManager>(info());
        // The folder is asked of the session whenever the manager wants it, not stored once, so
        // the session has to outlive the manager.
        m_manager->setTemporaryFolderSource([this] { return m_session->getResourceTempFolder(); });
        StartRecorder start;
        m_manager->startAgentWithName(QStringLiteral("Answering computer"), QString(), &start);
        // Waits for either outcome, so a refused start ends the wait at once; the next line then
        // tells success from failure.
        QTRY_VERIFY_WITH_TIMEOUT(start.started || start.failed, 10000);
        QVERIFY(start.started);
    }

    // Qt Test calls this before each test function and each data row, so a row that shared all
    // folders does not affect the one after it.
    void init() { shareSpecificFolder(); }

    void topLevelOfSpecificFoldersIsTheSharedFolders()
    {
        // An empty path asks for the top level, above any shared folder.
        const QJsonObject answer = request(QStringLiteral("list_folder"), QString());
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("listing"));
        const QJsonArray entries = answer.value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), 1);
        const QJsonObject shared = entries.first().toObject();
        QCOMPARE(shared.value(QStringLiteral("type")).toString(), QStringLiteral("folder"));
        QCOMPARE(shared.value(QStringLiteral("name")).toString(), QStringLiteral("Shared"));
        // Visible children; the hidden ones do not count.
        const int visible = int(QDir(m_shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
        // The count goes by visible names and does not look at where links lead. QDir::System
        // brings in the dangling link, so the tree made above counts 14 here, while the listing of
        // the same folder offers 11: link-out, dangling and to-hidden.txt are left out there.
        QCOMPARE(shared.value(QStringLiteral("count")).toInt(), visible);
    }

    void aSharedFolderListsItsVisibleEntriesFoldersFirst()
    {
        const QJsonObject answer = request(QStringLiteral("list_folder"), QStringLiteral("Shared"));
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("listing"));
        const QJsonArray entries = answer.value(QStringLiteral("entries")).toArray();
        QStringList folders = namesOf(entries, QStringLiteral("folder"));
        QStringList files = namesOf(entries, QStringLiteral("file"));
        // Folders come first.
        for (qsizetype i = 0; i < entries.size(); ++i)
            QCOMPARE(entries.at(i).toObject().value(QStringLiteral("type")).toString(),
                     i < folders.size() ? QStringLiteral("folder") : QStringLiteral("file"));
        // The order within the folders and within the files is not asserted, so both lists are
        // sorted before they are compared with the expected names.
        folders.sort();
        files.sort();
        // The link leading out and the dangling one are not offered; a link
        // inside is what it leads to: a folder, or a file of its target's length.
        QCOMPARE(folders, (QStringList{"docs", "empty", "link-in", "only-hidden"}));
        // to-hidden.txt is missing as well: its own name is visible, but its target is hidden.
        QCOMPARE(files, (QStringList{"big.bin", "broken.jpg", "link-file", "notes.txt", "photo.png", "picture.jpg", "report.pdf"}));
        for (const QJsonValue& v : entries) {
            const QJsonObject e = v.toObject();
            const QFileInfo onDisk(QDir(m_shared).filePath(e.value(QStringLiteral("name")).toString()));
            // The modified time is compared for real files and folders but not for links.
            if (!onDisk.isSymLink())
                QCOMPARE(e.value(QStringLiteral("modified")).toInteger(), onDisk.lastModified().toSecsSinceEpoch());
            if (e.value(QStringLiteral("type")).toString() == QLatin1String("file")) {
                // QFileInfo::size follows a link, so link-file has to report the 11 bytes of
                // notes.txt.
                QCOMPARE(e.value(QStringLiteral("length")).toInteger(), onDisk.size());
                // Previewable goes by the file name's suffix: broken.jpg counts although it cannot
                // be decoded, and link-file, having no suffix, does not.
                const bool previewable = QStringList{"jpg", "pdf", "png"}.contains(onDisk.suffix());
                QCOMPARE(e.value(QStringLiteral("previewable")).toBool(), previewable);
            }
        }
    }

    void allFoldersListsDrivesThenTheHomeFolder()
    {
        shareAllFolders();
        const QJsonObject answer = request(QStringLiteral("list_folder"), QString());
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("listing"));
        const QJsonArray entries = answer.value(QStringLiteral("entries")).toArray();
        // How many drives there are depends on the machine, and none at all is accepted. The loop
        // below checks that those found fill the first places of the listing.
        const QStringList drives = namesOf(entries, QStringLiteral("drive"));
        for (int i = 0; i < drives.size(); ++i)
            QCOMPARE(entries.at(i).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("drive"));
        for (const QString& drive : drives)
            QVERIFY2(drive.contains(QLatin1String(":/")), qPrintable(drive));
        QStringList folders = namesOf(entries, QStringLiteral("folder"));
        folders.sort();
        // The hidden .config-like folder is left out. This is an exact list, so another visible
        // folder in the home folder would fail it.
        QCOMPARE(folders, (QStringList{"Private", "Shared"}));
        QCOMPARE(namesOf(entries, QStringLiteral("file")), QStringList());

        // The path now starts from the home folder and no longer from a shared folder's name; both
        // lead to the same place here because m_shared is itself called Shared.
        const QJsonObject docs = request(QStringLiteral("list_folder"), QStringLiteral("Shared/docs"));
        QCOMPARE(namesOf(docs.value(QStringLiteral("entries")).toArray(), QStringLiteral("file")), QStringList{"a.txt"});
    }

    // A drive is offered only when a device can open it: every one listed
    // answers with its own listing, none with "not found".
    void everyDriveOfferedOpens()
    {
        shareAllFolders();
        const QJsonObject answer = request(QStringLiteral("list_folder"), QString());
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("listing"));
        // The name from the listing is sent back unchanged as the path to open. With no drives
        // listed, the loop has nothing to check.
        for (const QString& drive : namesOf(answer.value(QStringLiteral("entries")).toArray(), QStringLiteral("drive"))) {
            const QJsonObject inside = request(QStringLiteral("list_folder"), drive);
            QVERIFY2(inside.value(QStringLiteral("type")).toString() == QLatin1String("listing"),
                     qPrintable(drive + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(inside).toJson(QJsonDocument::Compact))));
        }
    }

    void previewsArriveWithTheirSizeAndType_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QByteArray>("format");
        // A preview keeps the picture's proportions inside the box asked for: 640 by 480 in 320 by
        // 320 is halved to 320 by 240.
        QTest::newRow("png") << "Shared/photo.png" << 320 << 320 << QSize(320, 240) << "image/jpeg" << QByteArray("jpeg");
        // Here the height is the limit: 900 becomes 300, a third, so the width of 300 becomes 100.
        QTest::newRow("jpeg") << "Shared/picture.jpg" << 1024 << 300 << QSize(100, 300) << "image/jpeg" << QByteArray("jpeg");
        // The box is larger than the picture and the size stays 300 by 900, so a preview is not
        // enlarged.
        QTest::newRow("jpeg at the largest") << "Shared/picture.jpg" << 1024 << 1024 << QSize(300, 900) << "image/jpeg" << QByteArray("jpeg");
        // A page of 612 by 792 points in 400 by 400 is limited by its height: 612 * 400 / 792 is
        // about 309.1, hence 309. Pages arrive as PNG, pictures as JPEG.
        QTest::newRow("pdf page") << "Shared/report.pdf" << 400 << 400 << QSize(309, 400) << "image/png" << QByteArray("png");
        // The dots are allowed when the path stays inside: "link-in/.." leads to Shared whether it
        // is shortened as text or followed through the link to docs.
        QTest::newRow("through a link inside") << "Shared/link-in/../photo.png" << 64 << 64 << QSize(64, 48) << "image/jpeg" << QByteArray("jpeg");
    }
    void previewsArriveWithTheirSizeAndType()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, size);
        QFETCH(QString, mime);
        QFETCH(QByteArray, format);
        const QJsonObject answer = request(QStringLiteral("preview_file"), path, width, height);
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
        QCOMPARE(answer.value(QStringLiteral("mime")).toString(), mime);
        // QBuffer works on this array in place, so the array has to be changeable and has to
        // outlive the buffer and the reader.
        QByteArray bytes = fileOf(answer);
        QCOMPARE(answer.value(QStringLiteral("size")).toInteger(), bytes.size());
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        // The format is found from the bytes themselves, so this checks that the "mime" in the
        // answer is true of what was delivered. It is asked before the picture is read.
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.read().size(), size);
        // The temporary files may go a little after the answer arrives, so the check is repeated
        // for up to 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(leftInTemporaryFolder(), QStringList(), 5000);
    }

    // Each row is one request and the code it must get, with 200 standing for a delivered file.
    // Lists and fetches answer 404 alike for what is missing, hidden or not shared, so the code
    // does not tell a device which it was. Previews use 403 for those, 400 for a size out of range
    // and 500 for a picture that cannot be decoded.
    void answerCodes_data()
    {
        QTest::addColumn<bool>("allFolders");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("code");
        const QString list = QStringLiteral("list_folder");
        const QString preview = QStringLiteral("preview_file");
        const QString fetch = QStringLiteral("upload_resource");
        QTest::newRow("list: missing folder") << false << list << "Shared/missing" << 0 << 404;
        QTest::newRow("list: empty folder") << false << list << "Shared/empty" << 0 << 404;
        QTest::newRow("list: only hidden entries") << false << list << "Shared/only-hidden" << 0 << 404;
        QTest::newRow("list: a file") << false << list << "Shared/notes.txt" << 0 << 404;
        QTest::newRow("list: not shared") << false << list << "Private" << 0 << 404;
        QTest::newRow("list: absolute") << false << list << "/etc" << 0 << 404;
        // The folder exists, so the refusal has to come from where the path leads and not from a
        // failed lookup.
        QTest::newRow("list: dot-dot") << false << list << "Shared/../Private" << 0 << 404;
        QTest::newRow("list: link leading out") << false << list << "Shared/link-out" << 0 << 404;
        QTest::newRow("list: hidden folder") << false << list << "Shared/docs/.hidden" << 0 << 404;
        // A NUL would cut the path short, naming what comes before it.
        QTest::newRow("list: NUL inside") << false << list << QStringLiteral("Shared/docs").append(QChar(0)).append(u"x") << 0 << 404;
        QTest::newRow("preview: NUL inside") << false << preview << QStringLiteral("Shared/photo.png").append(QChar(0)).append(u"/x.png") << 100 << 403;
        QTest::newRow("fetch: NUL inside") << false << fetch << QStringLiteral("Shared/notes.txt").append(QChar(0)).append(u".png") << 0 << 404;
        QTest::newRow("fetch: all, NUL inside") << true << fetch << QStringLiteral("Shared/notes.txt").append(QChar(0)).append(u".png") << 0 << 404;
        QTest::newRow("list: all, above home") << true << list << ".." << 0 << 404;
        QTest::newRow("list: all, a drive outside home") << true << list << "Root:/etc" << 0 << 404;
        QTest::newRow("list: all, hidden folder") << true << list << ".config-like" << 0 << 404;
        // The sides allowed run from 12 to 1024, both included: 11 and 1025 are refused here, 12
        // is accepted below, and 1024 by 1024 is accepted among the previews above.
        QTest::newRow("preview: too narrow") << false << preview << "Shared/photo.png" << 11 << 400;
        QTest::newRow("preview: too large") << false << preview << "Shared/photo.png" << 1025 << 400;
        QTest::newRow("preview: smallest") << false << preview << "Shared/photo.png" << 12 << 200;
        QTest::newRow("preview: text") << false << preview << "Shared/notes.txt" << 100 << 403;
        QTest::newRow("preview: folder") << false << preview << "Shared/docs" << 100 << 403;
        // A missing picture answers 403 here, where a fetch or a list of something missing answers
        // 404.
        QTest::newRow("preview: missing") << false << preview << "Shared/none.png" << 100 << 403;
        QTest::newRow("preview: hidden") << false << preview << "Shared/.secret.png" << 100 << 403;
        QTest::newRow("preview: damaged image") << false << preview << "Shared/broken.jpg" << 100 << 500;
        QTest::newRow("preview: dot-dot") << false << preview << "Shared/../Private/photo.png" << 100 << 403;
        QTest::newRow("preview: link leading out") << false << preview << "Shared/link-out/photo.png" << 100 << 403;
        // The real path of an existing picture is refused too: paths are read as names under what
        // is shared, not as places on the disk.
        QTest::newRow("preview: absolute") << false << preview << m_home + "/Private/photo.png" << 100 << 403;
        QTest::newRow("preview: all, inside home") << true << preview << "Shared/photo.png" << 100 << 200;
        QTest::newRow("fetch: folder") << false << fetch << "Shared/docs" << 0 << 404;
        QTest::newRow("fetch: missing") << false << fetch << "Shared/none.bin" << 0 << 404;
        QTest::newRow("fetch: hidden") << false << fetch << "Shared/.secret.txt" << 0 << 404;
        QTest::newRow("fetch: link to a hidden file") << false << fetch << "Shared/to-hidden.txt" << 0 << 404;
        QTest::newRow("fetch: link to a file") << false << fetch << "Shared/link-file" << 0 << 200;
        QTest::newRow("fetch: inside a hidden folder") << false << fetch << "Shared/docs/.hidden/inner.txt" << 0 << 404;
        QTest::newRow("fetch: dot-dot") << false << fetch << "Shared/../Private/secret.txt" << 0 << 404;
        QTest::newRow("fetch: link leading out") << false << fetch << "Shared/link-out/secret.txt" << 0 << 404;
        QTest::newRow("fetch: absolute") << false << fetch << m_home + "/Private/secret.txt" << 0 << 404;
        // The first part of a path has to equal the shared name as a whole; beginning with
        // "Shared" is not enough.
        QTest::newRow("fetch: name that maps to nothing") << false << fetch << "Sharedx/notes.txt" << 0 << 404;
        QTest::newRow("fetch: all, above home") << true << fetch << "../outside.txt" << 0 << 404;
        QTest::newRow("fetch: all, a drive outside home") << true << fetch << "Root:/etc/hostname" << 0 << 404;
        QTest::newRow("fetch: all, hidden folder") << true << fetch << ".config-like/x.txt" << 0 << 404;
        // The same folder that is refused while just Shared is offered can be fetched from once
        // all folders are shared.
        QTest::newRow("fetch: all, private folder") << true << fetch << "Private/secret.txt" << 0 << 200;
        QTest::newRow("fetch: specific") << false << fetch << "Shared/notes.txt" << 0 << 200;
    }
    void answerCodes()
    {
        QFETCH(bool, allFolders);
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(int, side);
        QFETCH(int, code);
        if (allFolders)
            shareAllFolders();
        // One number serves as both width and height; list and fetch rows pass 0.
        const QJsonObject answer = request(kind, path, side, side);
        if (code == 200) {
            QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
            QVERIFY(!fileOf(answer).isEmpty());
        } else {
            QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("error"));
            QCOMPARE(answer.value(QStringLiteral("code")).toInt(), code);
            // An error carries its code and no text. A "message" that is absent reads as empty too
            // and passes.
            QCOMPARE(answer.value(QStringLiteral("message")).toString(), QString());
            // Nothing was sent.
            QVERIFY(fileOf(answer).isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(leftInTemporaryFolder(), QStringList(), 5000);
    }

    // A shared folder and one beside it whose name starts with its name: the
    // one beside is out of reach, named with "..", through a link inside, or
    // as the shared folder's name run on.
    void aFolderBesideWithTheSameStartIsOutOfReach_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        const QString list = QStringLiteral("list_folder");
        const QString fetch = QStringLiteral("upload_resource");
        // This leads to a path ending in "/SharedMore/secret.txt", which begins with the whole
        // path of the shared folder. A plain comparison of beginnings would let it through; the
        // match has to end at a folder boundary.
        QTest::newRow("fetch: dot-dot") << fetch << "Shared/../SharedMore/secret.txt" << 404;
        QTest::newRow("fetch: through a link") << fetch << "Shared/link-beside/secret.txt" << 404;
        QTest::newRow("fetch: the name run on") << fetch << "SharedMore/secret.txt" << 404;
        QTest::newRow("list: dot-dot") << list << "Shared/../SharedMore" << 404;
        QTest::newRow("list: through a link") << list << "Shared/link-beside" << 404;
        QTest::newRow("fetch: inside") << fetch << "Shared/inside.txt" << 200;
    }
    void aFolderBesideWithTheSameStartIsOutOfReach()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(int, code);
        // These folders are made in the keyring's folder and not in m_shared, so the exact
        // listings other tests expect are not disturbed.
        const QDir outer(m_keyring.folder());
        const QString shared = outer.filePath(QStringLiteral("Shared"));
        // The first row builds the folders and the later ones find them there; making the link
        // again would fail because its name is taken.
        if (!QFileInfo::exists(shared)) {
            writeFile(outer.filePath(QStringLiteral("Shared/inside.txt")), "inside\n");
            writeFile(outer.filePath(QStringLiteral("SharedMore/secret.txt")), "beside\n");
            QVERIFY(QFile::link(outer.filePath(QStringLiteral("SharedMore")), outer.filePath(QStringLiteral("Shared/link-beside"))));
        }
        // Replaces the folder set by init. The shared name stays "Shared" but now maps to the
        // folder made here.
        info()->setPreferencesFolders({QVariantMap{{"name", "Shared"}, {"path", shared}}});
        const QJsonObject answer = request(kind, path);
        if (code == 200) {
            QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
            QCOMPARE(fileOf(answer), QByteArray("inside\n"));
        } else {
            QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("error"));
            QCOMPARE(answer.value(QStringLiteral("code")).toInt(), code);
            QVERIFY(fileOf(answer).isEmpty());
        }
    }

    void aLargeFileArrivesWholeAndItsProgressIsKnown()
    {
        const QJsonObject answer = request(QStringLiteral("upload_resource"), QStringLiteral("Shared/big.bin"));
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
        QCOMPARE(answer.value(QStringLiteral("size")).toInteger(), m_big.size());
        // The digest reported for the delivery is checked against the original, and the kept file
        // is then compared byte for byte as well.
        QCOMPARE(answer.value(QStringLiteral("md5")).toString().toLatin1(), md5Of(m_big));
        QCOMPARE(answer.value(QStringLiteral("mime")).toString(), QStringLiteral("application/octet-stream"));
        QVERIFY(fileOf(answer) == m_big);

        // Asked just after the file has arrived, so any state is accepted here; the answer has to
        // be of the progress kind.
        const QJsonObject progress = request(QStringLiteral("query_upload_progress"), QStringLiteral("Shared/big.bin"));
        QCOMPARE(progress.value(QStringLiteral("type")).toString(), QStringLiteral("progress"));
        // The expression is evaluated anew on each try, so every try sends a fresh request until
        // the state reads "completed".
        QTRY_VERIFY_WITH_TIMEOUT(request(QStringLiteral("query_upload_progress"), QStringLiteral("Shared/big.bin"))
                                         .value(QStringLiteral("state"))
                                         .toString()
                                     == QLatin1String("completed"),
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(leftInTemporaryFolder(), QStringList(), 5000);
    }

    // Fetches at once are each sent from the file itself: nothing is written
    // into the temporary folder for them, however large they are.
    void fetchesAtOnceMakeNoCopies()
    {
        constexpr int kFiles = 4;
        QList<QByteArray> contents;
        for (int i = 0; i < kFiles; ++i) {
            QByteArray bytes(40 * 1024 * 1024, char('a' + i));
            // Puts a distinct start on each file without changing its length: file 0 begins
            // "0.......", file 1 "1000003." and file 2 "2000006.". With a different fill letter as
            // well, an answer carrying another file's bytes cannot match.
            bytes.replace(0, 8, QByteArray::number(i * 1000003).leftJustified(8, '.'));
            writeFile(QDir(m_shared).filePath(QStringLiteral("at-once-%1.bin").arg(i)), bytes);
            contents << bytes;
        }
        const QString temporary = m_session->getResourceTempFolder();
        // A watch can be placed only on a folder that exists, and the session may not have made
        // its own yet.
        QVERIFY(QDir().mkpath(temporary));
        // Non-blocking, because the good outcome is that no event ever comes and a blocking read
        // would then wait for ever.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The watch is set before the first request, so even a file that is made and removed again
        // during a fetch leaves an event. It covers names created in the folder and names moved
        // into it.
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(temporary).constData(), IN_CREATE | IN_MOVED_TO) >= 0);
        // All four requests are sent before any answer is awaited; asking and waiting in turn
        // would never have two fetches under way.
        QStringList ids;
        for (int i = 0; i < kFiles; ++i)
            ids << ask(QStringLiteral("upload_resource"), QStringLiteral("Shared/at-once-%1.bin").arg(i));
        for (int i = 0; i < kFiles; ++i) {
            QVERIFY(!ids.at(i).isEmpty());
            QJsonObject answer = answerOf(ids.at(i));
            answer.insert(QStringLiteral("request_id"), ids.at(i));
            QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
            QCOMPARE(answer.value(QStringLiteral("md5")).toString().toLatin1(), md5Of(contents.at(i)));
        }
        char events[4096];
        // With no event waiting, the read returns -1 at once; any event would give a positive
        // number of bytes.
        const ssize_t seen = ::read(watch, events, sizeof events);
        ::close(watch);
        // Removed before the final check, so a failure there does not leave 160 MiB of files in
        // the shared folder for the tests that follow.
        for (int i = 0; i < kFiles; ++i)
            QFile::remove(QDir(m_shared).filePath(QStringLiteral("at-once-%1.bin").arg(i)));
        QCOMPARE(seen, ssize_t(-1));
    }

    void aFetchedFileCarriesTheTypeOfItsBytes()
    {
        // A PNG under a name that says otherwise.
        const QString path = QDir(m_shared).filePath(QStringLiteral("disguised.txt"));
        QFile::copy(QDir(m_shared).filePath(QStringLiteral("photo.png")), path);
        const QJsonObject answer = request(QStringLiteral("upload_resource"), QStringLiteral("Shared/disguised.txt"));
        // Removed before the answer is checked, so a failed comparison does not leave an extra
        // file in the shared folder.
        QFile::remove(path);
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
        QCOMPARE(answer.value(QStringLiteral("mime")).toString(), QStringLiteral("image/png"));
    }

    void cleanupTestCase()
    {
        // The manager goes first because it uses both m_info and the session's temporary folder.
        // Left to the members' own order, m_info, declared after the manager, would be destroyed
        // before it.
        m_manager.reset();
        m_login.reset();
        m_session.reset();
    }
};

// The main function made here creates the application object before any test runs; the event
// handling in the waits and the text drawn into the PDF depend on it. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_AgentAnswers)
#include "tst_AgentAnswers.moc"
