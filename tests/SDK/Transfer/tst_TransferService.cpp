// Uploads, downloads and cached pictures of the SDK against ravelo-service
// running as a process.
#include "SDK/BoardDocumentUploadModel.h"
#include "SDK/CachedSession.h"
#include "SDK/HttpConnection.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UploadFileBody.h"
#include "SDK/UserProfileModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/SignedInFixture.h"
#include "Support/UploadsFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {
// The same constant creates the account and signs it in, so both steps in initTestCase agree on
// one password.
const QString kPassword = QStringLiteral("correct horse 7");
// A qint64, so products such as 300 * kMiB are worked out in 64 bits. The largest file sent here,
// 200 * kMiB = 209715200 bytes, still fits the qint32 that the progress callbacks carry.
constexpr qint64 kMiB = 1024 * 1024;

// Writes `size` random bytes; returns their SHA-256 in hex.
QString writeRandomFile(const QString& path, qint64 size)
{
    // WriteOnly truncates, so a name used by an earlier row or test starts again from nothing.
    QFile file(path);
    // The empty string stands for a file that could not be opened. Even a size of 0 would give the
    // 64 hex digits of the empty hash, so callers can test isEmpty() alone.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // Left uninitialized because each round fills the whole block before a byte of it is written.
    QByteArray block(kMiB, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        // The last round takes only what is left: 2.5 MiB goes out as 1 MiB, 1 MiB and 512 KiB.
        const qint64 n = std::min<qint64>(left, block.size());
        // Fresh random words for each block, so a block that is lost, repeated or swapped on the
        // way changes the hash. The fill counts in 4-byte words: 1048576 / 4 = 262144, with no
        // remainder.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), n);
        // Hashes just the n bytes meant for the file, not the rest of the block, which is random
        // too but never written in a short last round.
        sha.addData(QByteArrayView(block.constData(), n));
        left -= n;
    }
    return QString::fromLatin1(sha.result().toHex());
}

// Encodes a picture of one colour in memory. The buffer writes straight into `bytes`, so the array
// is complete once save() returns.
QByteArray pngBytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A folder where every write is stamped with the kernel's coarse clock, so
// that one in the same step as the one before keeps the file's times: a
// memory file system mounted in a helper's own mount namespace, reached
// through the helper's root. No path when the system lets no helper mount.
class CoarseTimeFolder {
public:
    // Blocks until the helper reports the mount, ends, or 20 seconds have passed. In the last two
    // cases m_path stays empty, and the caller has to pick another folder.
    explicit CoarseTimeFolder(const QString& mountPoint)
    {
        if (!QDir().mkpath(mountPoint))
            return;
        // The mount point travels as the shell's $0, so a path with spaces stays one word. Private
        // propagation keeps the mount out of the namespace the test runs in. The closing `read`
        // holds the shell, and with it the namespace, until its input is closed; without it the
        // mount would be gone as soon as it was announced.
        m_helper.start(QStringLiteral("unshare"),
                       {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                        QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("mount -t ramfs ramfs \"$0\" && echo mounted && read -r _"), mountPoint});
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        // Output is gathered across rounds because the word may arrive in pieces. A helper that
        // could not start or was refused the mount stops running, which ends the loop long before
        // the time limit.
        while (!out.contains("mounted") && m_helper.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
            m_helper.waitForReadyRead(1000);
            out += m_helper.readAllStandardOutput();
        }
        // The mount is visible only inside the helper's namespace, so the path goes through its
        // root: helper 4242 with /tmp/x/coarse gives /proc/4242/root/tmp/x/coarse. It holds only
        // while that process lives.
        if (out.contains("mounted"))
            m_path = QStringLiteral("/proc/%1/root%2").arg(m_helper.processId()).arg(mountPoint);
    }
    // Closing the input makes the shell's `read` return, and the shell ends by itself. Whatever
    // still uses a file under path() has to be finished by then, so the folder must be declared
    // before its users.
    ~CoarseTimeFolder()
    {
        // Its end takes the file system and what is in it along.
        m_helper.closeWriteChannel();
        // A helper that does not leave in 10 seconds is killed and waited for again, so that the
        // QProcess is not destroyed with its process still running.
        if (!m_helper.waitForFinished(10000)) {
            m_helper.kill();
            m_helper.waitForFinished();
        }
    }
    QString path() const { return m_path; }

private:
    QProcess m_helper;
    QString m_path;
};

// Compares size, modification time and change time down to the nanosecond. The change time counts
// because, unlike the modification time, it cannot simply be set back by a program. The access
// time is left out, since reading the file may move it.
bool sameSizeAndTimes(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Overwrites bytes in place with one system call. Without O_CREAT and O_TRUNC the file must exist
// and keeps its other bytes, and its size too as long as the range lies inside it. No buffer
// delays the write, so the file is stamped during the call; a short write counts as failure.
bool writeAt(const QString& path, qint64 at, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(at)) == bytes.size();
    ::close(fd);
    return ok;
}

// Keeps what an upload model reports, in order, for the tests to compare afterwards. Page uploads
// are noted under the fixed name "page", document uploads under their tag. The model gets a plain
// pointer to it, so the tests declare the recorder first and it outlives the model.
class UploadRecorder : public QObject, public BoardDocumentUploadModelDelegate {
public:
    struct Progress {
        QString who;
        qint32 done;
        qint32 total;
    };
    QList<Progress> progress;
    QStringList outcomes;  // "ok:<who>" or "failed:<who>:<code>"
    QStringList messages;
    // Holding the shared pointers keeps the page objects alive, so equal addresses in this list
    // really mean the same object and not a reused piece of memory.
    QList<CBoardPagePtr> pages;
    // Once set it stays set, so a test can look at it at the end and still learn of a single late
    // report.
    bool progressAfterOutcome = false;

    void onResourceUploadProgress(const CBoardPagePtr& page, qint32 done, qint32 total) override
    {
        noteProgress(QStringLiteral("page"), done, total);
        pages.append(page);
    }
    void onResourceUploaded(const CBoardPagePtr& page) override
    {
        pages.append(page);
        outcomes.append(QStringLiteral("ok:page"));
    }
    void onResourceUploadFailed(const CBoardPagePtr& page, qint32 code, const QString& message) override
    {
        pages.append(page);
        outcomes.append(QStringLiteral("failed:page:%1").arg(code));
        messages.append(message);
    }
    void onUploadDocumentRequestProgressWithCompletedBytes(qint32 done, qint32 total, const QString& tag) override
    {
        noteProgress(tag, done, total);
    }
    void onUploadDocumentRequestSuccessWithTag(const QString& tag) override { outcomes.append(QStringLiteral("ok:") + tag); }
    void onUploadDocumentRequestFailed(qint32 code, const QString& message, const QString& tag) override
    {
        outcomes.append(QStringLiteral("failed:%1:%2").arg(tag).arg(code));
        messages.append(message);
    }

private:
    // Compares `who` with the second part of each outcome so far: "failed:cut:500" and "ok:cut"
    // both give "cut". This works only while tags contain no colon. Reports under another name do
    // not set the flag.
    void noteProgress(const QString& who, qint32 done, qint32 total)
    {
        for (const QString& o : std::as_const(outcomes))
            if (o.section(QLatin1Char(':'), 1, 1) == who)
                progressAfterOutcome = true;
        progress.append({who, done, total});
    }
};

// Turns each callback of a connection into one string: "ready:<tag>:<status>" without a body,
// "body:<tag>:<status>" with one, "error:<tag>" for a failure. Tests compare the whole list, so a
// second or unexpected callback fails them as well. The other fields hold the latest values,
// except progress, which keeps each count of bytes done.
class DownloadRecorder : public QObject, public HttpConnectionDelegate {
public:
    QStringList events;
    QList<qint32> progress;
    QString mimeType;
    QByteArray body;
    HttpError error;

    void onProgress(HttpConnection*, const QString&, qint32 done, qint32) override { progress.append(done); }
    void onReadyWithTagWithStatusCode(HttpConnection*, const QString& tag, qint32 status) override
    {
        events.append(QStringLiteral("ready:%1:%2").arg(tag).arg(status));
    }
    void onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(HttpConnection*, const QString& tag, qint32 status,
                                                                  const QString& mime, const QByteArray& b) override
    {
        events.append(QStringLiteral("body:%1:%2").arg(tag).arg(status));
        mimeType = mime;
        body = b;
    }
    void onError(HttpConnection*, const QString& tag, const HttpError& e) override
    {
        events.append(QStringLiteral("error:%1").arg(tag));
        error = e;
    }
};
}

// Runs the SDK's upload and download classes against one service process. initTestCase makes one
// account, one board and one session, which the tests share in the order they are declared.
// Uploads pile up in the service, so a test notes the counts first and compares afterwards instead
// of expecting fixed numbers. A test arms a fault or sets a limit through the driver, starts the
// transfer, waits for the recorder to show an outcome, lets the service become idle, and only then
// asks what was stored.
class tst_TransferService : public QObject, protected UploadsFixture {
    Q_OBJECT

private:
    QTemporaryDir m_files;
    // Id of the board made in initTestCase; nearly all uploads go into it.
    QString m_board;

    qsizetype uploadCount() { return uploads().size(); }
    // Asks the service anew each time, through the driver. An answer without a "pages" array
    // counts as 0.
    qsizetype pageCount()
    {
        QJsonObject args;
        args.insert(QStringLiteral("board_id"), m_board);
        return m_driver.result(QStringLiteral("driver.pages"), args).value(QStringLiteral("pages")).toArray().size();
    }
    // Needs at least one stored upload, as last() must not be called on an empty array. It relies
    // on the newest upload standing at the end.
    QJsonObject lastUpload() { return uploads().last().toObject(); }
    // Sets the account's upload limit. JSON numbers are doubles, which hold whole numbers exactly
    // up to 2^53, far above the 314572800 bytes used here. An answer without a code reads as -1
    // and so counts as failure.
    bool setCap(qint64 bytes)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_userId);
        args.insert(QStringLiteral("client_max_body_size"), double(bytes));
        return m_driver.call(QStringLiteral("driver.setCap"), args).value(QStringLiteral("code")).toInt(-1) == 0;
    }
    // Decides what the service hands out under /client/ for the file named in args: content,
    // status, redirect, delay or a cut. As in setCap, a missing code is a failure.
    bool setClientFile(const QJsonObject& args)
    {
        return m_driver.call(QStringLiteral("driver.setClientFile"), args).value(QStringLiteral("code")).toInt(-1) == 0;
    }
    QUrl clientURL(const QString& name) const { return QUrl(m_service->baseURL() + QStringLiteral("/client/") + name); }

private slots:
    // The order matters: the limit and the board are set for the user id that creating the account
    // returns, and signing in needs the account. The limit of 300 MiB leaves room for the largest
    // upload, 200 MiB; a test that lowers it has to put it back.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(startService());

        m_userId = createAccount(QStringLiteral("uploader@example.test"), kPassword, QStringLiteral("Uma"), QStringLiteral("Loader"));
        QVERIFY(!m_userId.isEmpty());
        QVERIFY(setCap(300 * kMiB));
        QJsonObject board;
        board.insert(QStringLiteral("user_id"), m_userId);
        board.insert(QStringLiteral("name"), QStringLiteral("Uploads"));
        m_board = m_driver.result(QStringLiteral("driver.createBoard"), board).value(QStringLiteral("board_id")).toString();
        QVERIFY(!m_board.isEmpty());

        QVERIFY(signIn(QStringLiteral("uploader@example.test"), kPassword, 10000));
    }

    void cleanupTestCase()
    {
        endSession();
    }

    void largeFileStreamsWithProgressAndLandsIdentical()
    {
        const qint64 size = 200 * kMiB;
        const QString path = m_files.filePath(QStringLiteral("large recording.bin"));
        // The hash is taken while writing, so the stored copy can be checked later without reading
        // the 200 MiB back from disk.
        const QString sha = writeRandomFile(path, size);
        QVERIFY(!sha.isEmpty());
        const qsizetype before = uploadCount();

        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        QCOMPARE(model.uploadDocument(path, m_board, QStringLiteral("big")), 0);
        // uploadDocument only starts the work: 0 means accepted, and no callback may arrive from
        // inside the call.
        QVERIFY(rec.progress.isEmpty() && rec.outcomes.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rec.outcomes.isEmpty(), 240000);
        QCOMPARE(rec.outcomes, QStringList{QStringLiteral("ok:big")});
        QFile::remove(path);

        // A single report could also come from a sender that shows nothing until the end; more
        // than one is needed to call it progress.
        QVERIFY(rec.progress.size() > 1);
        QVERIFY(!rec.progressAfterOutcome);
        qint32 last = 0;
        for (const auto& p : std::as_const(rec.progress)) {
            QCOMPARE(p.who, QStringLiteral("big"));
            QCOMPARE(p.total, qint32(size));
            // Equal values in a row are allowed, falling ones are not. After the loop `last` is
            // the final report, which must be the full size.
            QVERIFY2(p.done >= last, "progress went back");
            last = p.done;
        }
        QCOMPARE(last, qint32(size));

        QCOMPARE(uploadCount(), before + 1);
        const QJsonObject stored = lastUpload();
        QCOMPARE(stored.value(QStringLiteral("sha256")).toString(), sha);
        // Read as a double, the type JSON numbers have, and then made whole; 209715200 is held
        // exactly.
        QCOMPARE(qint64(stored.value(QStringLiteral("size")).toDouble()), size);
        QCOMPARE(stored.value(QStringLiteral("name")).toString(), QStringLiteral("large recording.bin"));
        QCOMPARE(stored.value(QStringLiteral("board_id")).toString(), m_board);
        QCOMPARE(stored.value(QStringLiteral("user_id")).toString(), m_userId);
        QCOMPARE(stored.value(QStringLiteral("type")).toInt(), 50);
        QVERIFY(serviceIdle(20000));
        // The binder has the file as a page, by the same bytes.
        QJsonObject args;
        args.insert(QStringLiteral("board_id"), m_board);
        const QJsonArray pages = m_driver.result(QStringLiteral("driver.pages"), args).value(QStringLiteral("pages")).toArray();
        QVERIFY(!pages.isEmpty());
        QCOMPARE(pages.last().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("large recording.bin"));
    }

    // The application's own thumbnail of a page it uploads lies outside the
    // picture cache and stays the page's thumbnail through the service's answer.
    void ownUploadThumbnailStays_data()
    {
        QTest::addColumn<bool>("image");
        QTest::newRow("image page") << true;
        QTest::newRow("recorded clip") << false;
    }
    // Sends one page with a thumbnail path of the application's own and checks that the page
    // handed over with the outcome still names that path.
    void ownUploadThumbnailStays()
    {
        QFETCH(bool, image);
        const QString path = m_files.filePath(image ? QStringLiteral("own.png") : QStringLiteral("own.mov"));
        const QString thumbnail = m_files.filePath(image ? QStringLiteral("own-thumb.jpg") : QStringLiteral("own-frame.jpg"));
        for (const QString& p : {path, thumbnail}) {
            QFile file(p);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The condition groups as (image || p == thumbnail). The image row writes PNG data to
            // both paths; the clip row writes a PNG only to the thumbnail and 200000 bytes of 'm'
            // to the clip. Each file is closed, and so flushed, at the end of its round, before
            // the upload reads it.
            file.write(image || p == thumbnail ? pngBytes({64, 48}, Qt::darkGreen) : QByteArray(200000, 'm'));
        }
        auto board = std::make_shared<CUserBoard>(m_board);
        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        if (image)
            model.createBoardPageImage(path, board, QStringLiteral("Own"), 64, 48, thumbnail, path, QString());
        else
            model.createBoardPageVideo(path, board, QStringLiteral("Own"), 64, 48, QString(), thumbnail, 3, QString());
        QTRY_COMPARE_WITH_TIMEOUT(rec.outcomes, QStringList{QStringLiteral("ok:page")}, 20000);
        QVERIFY(!rec.pages.isEmpty());
        QCOMPARE(rec.pages.last()->getThumbnailPath(), thumbnail);
    }

    void pagesLandWithNameCommentAndBinder_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("type");
        QTest::newRow("image page") << true << 10;
        QTest::newRow("recorded clip") << false << 70;
    }
    // Uploads an image or a clip as a page, then compares three views of it: the page objects
    // given to the callbacks, the record in the service, and for the image the thumbnail that can
    // be fetched.
    void pagesLandWithNameCommentAndBinder()
    {
        QFETCH(bool, image);
        QFETCH(int, type);
        const QString path = m_files.filePath(image ? QStringLiteral("shot.png") : QStringLiteral("clip.mov"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image ? pngBytes({800, 600}, Qt::darkCyan) : QByteArray(300000, 'm'));
        // The QFile stays in scope for the whole test, so it must be closed here; otherwise bytes
        // still in its buffer would be missing when the upload reads the path.
        file.close();
        auto board = std::make_shared<CUserBoard>(m_board);

        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        if (image)
            model.createBoardPageImage(path, board, QStringLiteral("Shot 1"), 800, 600, QString(), path, QStringLiteral("look here"));
        else
            model.createBoardPageVideo(path, board, QStringLiteral("Clip 1"), 640, 480, QString(), QString(), 12, QStringLiteral("watch"));
        QTRY_COMPARE_WITH_TIMEOUT(rec.outcomes, QStringList{QStringLiteral("ok:page")}, 20000);
        // One page object for the whole request, carrying its binder throughout.
        QVERIFY(!rec.pages.isEmpty());
        // Compares addresses, not contents: progress and outcome must both hand over the very
        // object the request began with.
        for (const CBoardPagePtr& p : std::as_const(rec.pages)) {
            QCOMPARE(p.get(), rec.pages.first().get());
            QCOMPARE(p->getBoardId(), m_board);
        }
        QCOMPARE(rec.pages.first()->getType(), type);

        const QJsonObject stored = lastUpload();
        QCOMPARE(stored.value(QStringLiteral("name")).toString(), image ? QStringLiteral("Shot 1") : QStringLiteral("Clip 1"));
        QCOMPARE(stored.value(QStringLiteral("comment")).toString(), image ? QStringLiteral("look here") : QStringLiteral("watch"));
        QCOMPARE(stored.value(QStringLiteral("type")).toInt(), type);
        QCOMPARE(stored.value(QStringLiteral("board_id")).toString(), m_board);
        QCOMPARE(stored.value(QStringLiteral("size")).toInt(), int(QFileInfo(path).size()));
        // Images get a thumbnail scaled by the service; clips keep the application's.
        QCOMPARE(stored.value(QStringLiteral("thumbnail_sha256")).toString().isEmpty(), !image);
        if (!image)
            QCOMPARE(stored.value(QStringLiteral("media_length")).toInt(), 12);
        if (image) {
            // The thumbnail is served as a picture, small.
            DownloadRecorder drec;
            HttpConnection get(&drec, QStringLiteral("thumb"));
            // Fetched into memory, so the recorder notes a "body" event and keeps the bytes for
            // decoding.
            get.downloadData(QUrl(m_service->baseURL() + stored.value(QStringLiteral("thumbnail_url")).toString()));
            QTRY_COMPARE_WITH_TIMEOUT(drec.events, QStringList{QStringLiteral("body:thumb:200")}, 10000);
            QImage thumb;
            QVERIFY(thumb.loadFromData(drec.body));
            QVERIFY(thumb.width() <= 320 && thumb.height() <= 320);
            // The picture of 800 x 600 is wider than high, so fitting it into 320 x 320 makes the
            // width exactly 320 and the height about 240. The check on both sides above would also
            // accept a much smaller picture.
            QCOMPARE(thumb.width(), 320);
        }
    }

    void failedUploadLeavesNothing_data()
    {
        QTest::addColumn<int>("faultCode");
        QTest::newRow("connection cut") << 0;
        QTest::newRow("service error") << 500;
    }
    // Lets the service fail after 1 MiB of an 8 MiB file, either by cutting the connection (code
    // 0) or by answering 500. Either way there must be one failure with a message, and neither an
    // upload nor a page may remain.
    void failedUploadLeavesNothing()
    {
        QFETCH(int, faultCode);
        const QString path = m_files.filePath(QStringLiteral("cut.bin"));
        QVERIFY(!writeRandomFile(path, 8 * kMiB).isEmpty());
        const qsizetype before = uploadCount();
        const qsizetype pagesBefore = pageCount();
        QVERIFY(armUploadFault(kMiB, faultCode, 0));

        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        model.uploadDocument(path, m_board, QStringLiteral("cut"));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.outcomes.isEmpty(), 30000);
        QCOMPARE(rec.outcomes.size(), 1);
        QVERIFY2(rec.outcomes.first().startsWith(QStringLiteral("failed:cut:")), qPrintable(rec.outcomes.first()));
        // Only a refusal by the service has a code known beforehand. For a cut connection the test
        // asks for no more than a failure under the right tag.
        if (faultCode != 0)
            QCOMPARE(rec.outcomes.first(), QStringLiteral("failed:cut:%1").arg(faultCode));
        QVERIFY(!rec.messages.first().isEmpty());
        QVERIFY(!rec.progressAfterOutcome);
        // The client may learn of the failure before the service has finished with the broken
        // upload, so the counts are compared only once the service is idle.
        QVERIFY(serviceIdle(20000));
        QCOMPARE(uploadCount(), before);
        QCOMPARE(pageCount(), pagesBefore);
    }

    void progressFollowsWhatTheServiceStored_data()
    {
        QTest::addColumn<int>("faultCode");
        QTest::addColumn<qint64>("failAfter");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("refused after 1 MiB") << 500 << kMiB << 0;
        QTest::newRow("slowed, then cut after 2 MiB") << 0 << 2 * kMiB << 5;
        QTest::newRow("slowed, then refused after 2 MiB") << 500 << 2 * kMiB << 5;
    }
    // Bytes handed to the network run ahead of what the service has stored. With 24 MiB to send
    // and a fault after 1 or 2 MiB, a bar that counted sent bytes could pass the fault; one that
    // follows the service cannot.
    void progressFollowsWhatTheServiceStored()
    {
        QFETCH(int, faultCode);
        QFETCH(qint64, failAfter);
        QFETCH(int, pauseMs);
        const QString path = m_files.filePath(QStringLiteral("watched.bin"));
        QVERIFY(!writeRandomFile(path, 24 * kMiB).isEmpty());
        QVERIFY(armUploadFault(failAfter, faultCode, pauseMs));

        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        model.uploadDocument(path, m_board, QStringLiteral("watched"));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.outcomes.isEmpty(), 60000);
        QVERIFY2(rec.outcomes.first().startsWith(QStringLiteral("failed:watched:")), qPrintable(rec.outcomes.first()));
        // The service never stored more than the fault let through, so the bar never showed more.
        qint32 most = 0;
        // Takes the highest report, not the last one, so a bar that ran ahead and fell back is
        // caught too. In the first row it may be at most 1048576. An upload without any report
        // gives 0 and passes.
        for (const auto& p : std::as_const(rec.progress))
            most = std::max(most, p.done);
        QVERIFY2(most <= failAfter, qPrintable(QStringLiteral("progress %1 with %2 stored").arg(most).arg(failAfter)));
        QVERIFY(serviceIdle(20000));
    }

    void wholeOnlyWithTheServicesAnswer()
    {
        const qint64 size = 8 * kMiB;
        const QString path = m_files.filePath(QStringLiteral("stepwise.bin"));
        QVERIFY(!writeRandomFile(path, size).isEmpty());
        // With -1 no fault stops the upload; only the pause of 2 ms is in force. It slows the
        // service enough for many steps to be seen.
        QVERIFY(armUploadFault(-1, 0, 2));
        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        model.uploadDocument(path, m_board, QStringLiteral("stepwise"));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.outcomes.isEmpty(), 60000);
        QCOMPARE(rec.outcomes, QStringList{QStringLiteral("ok:stepwise")});
        // Steps of what was stored, then the whole once the page is kept.
        QVERIFY(rec.progress.size() > 10);
        // Looks at every report but the last: with 12 reports, indexes 0 to 10 must lie below
        // 8388608, and only the twelfth may reach it. A bar that is full before the service has
        // answered fails here.
        for (qsizetype i = 0; i + 1 < rec.progress.size(); ++i)
            QVERIFY(rec.progress.at(i).done < size);
        QCOMPARE(rec.progress.last().done, qint32(size));
    }

    // Stops a running upload from the client's side. Afterwards there must be silence: no more
    // progress, no outcome, and nothing kept by the service.
    void cleanupMidUploadLeavesNothing()
    {
        const QString path = m_files.filePath(QStringLiteral("cancelled.bin"));
        QVERIFY(!writeRandomFile(path, 32 * kMiB).isEmpty());
        const qsizetype before = uploadCount();
        const qsizetype pagesBefore = pageCount();
        // The pause of 20 ms keeps the 32 MiB upload going long enough to be stopped in the
        // middle.
        QVERIFY(armUploadFault(-1, 0, 20));

        UploadRecorder rec;
        auto model = std::make_unique<BoardDocumentUploadModel>(&rec);
        model->uploadDocument(path, m_board, QStringLiteral("cancelled"));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.progress.isEmpty(), 20000);
        // Progress alone shows only the client's view; this makes sure that the service too is in
        // the middle of one upload when cleanup() comes.
        QTRY_COMPARE_WITH_TIMEOUT(activeUploads(), 1, 10000);
        model->cleanup();
        const qsizetype seen = rec.progress.size();
        QVERIFY(serviceIdle(20000));
        // Gives callbacks that were already queued time to arrive, so that the count compared next
        // would show them.
        QTest::qWait(200);
        QCOMPARE(rec.progress.size(), seen);
        QVERIFY(rec.outcomes.isEmpty());
        QCOMPARE(uploadCount(), before);
        QCOMPARE(pageCount(), pagesBefore);
        // After cleanup() the model takes no more work: the refusal is the return value 400, where
        // an accepted upload returns 0.
        QCOMPARE(model->uploadDocument(path, m_board, QStringLiteral("again")), 400);
    }

    // The file is sent from where it lies: a write into it meanwhile must not
    // land as a page that never was a whole file.
    void fileChangedWhileSentFailsAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("written inside") << "write";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("grown") << "grow";
    }
    // Changes the file on disk while it is being sent, in one of three ways, and expects one
    // failure with code 400 and nothing stored. The armed fault only slows the transfer, so the
    // failure comes from the change alone.
    void fileChangedWhileSentFailsAndLeavesNothing()
    {
        QFETCH(QString, change);
        const qint64 size = 32 * kMiB;
        const QString path = m_files.filePath(QStringLiteral("changing.bin"));
        QVERIFY(!writeRandomFile(path, size).isEmpty());
        const qsizetype before = uploadCount();
        const qsizetype pagesBefore = pageCount();
        QVERIFY(armUploadFault(-1, 0, 5));

        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        model.uploadDocument(path, m_board, QStringLiteral("changed"));
        // Waits for the first report so that the change meets a transfer under way; a change
        // before the start would just be another file.
        QTRY_VERIFY_WITH_TIMEOUT(!rec.progress.isEmpty(), 20000);
        QVERIFY(rec.outcomes.isEmpty());
        QFile file(path);
        // ReadWrite opens without truncating, so each branch changes only what it means to.
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == QLatin1String("write")) {
            // Overwrites 64 KiB at 30 MiB of 32: the size stays the same, and the place is far
            // behind what has been sent by then. The other branches do change the size, to 30 MiB
            // and to 33 MiB.
            QVERIFY(file.seek(size - 2 * kMiB));
            QCOMPARE(file.write(QByteArray(64 * 1024, 'x')), 64 * 1024);
        } else if (change == QLatin1String("cut")) {
            QVERIFY(file.resize(size - 2 * kMiB));
        } else {
            QVERIFY(file.seek(size));
            QCOMPARE(file.write(QByteArray(kMiB, 'y')), kMiB);
        }
        file.close();

        QTRY_VERIFY_WITH_TIMEOUT(!rec.outcomes.isEmpty(), 60000);
        QCOMPARE(rec.outcomes, QStringList{QStringLiteral("failed:changed:400")});
        QVERIFY(!rec.progressAfterOutcome);
        QVERIFY(serviceIdle(20000));
        QCOMPARE(uploadCount(), before);
        QCOMPARE(pageCount(), pagesBefore);
        QFile::remove(path);
    }

    // The body hands out the file as it is, whatever the pieces asked for
    // (the network's small ones, the sender's whole blocks), and a write
    // between two pieces ends it short at the next block.
    void fileBodyReadsTheFileAsItIs_data()
    {
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<bool>("writeBetween");
        const qint64 block = UploadFileBody::kBlock;
        QTest::newRow("small pieces") << qint64(64 * 1024) << false;
        // A third of a block plus 7 bytes makes block borders fall inside a read, so one read has
        // to join the end of one block to the start of the next.
        QTest::newRow("uneven pieces") << block / 3 + 7 << false;
        QTest::newRow("whole blocks") << block << false;
        QTest::newRow("more than a block") << 2 * block + 5 << false;
        QTest::newRow("small pieces, written between") << qint64(64 * 1024) << true;
        QTest::newRow("whole blocks, written between") << block << true;
    }
    // Reads the body piece by piece and compares it with the file as it was. In the rows with a
    // write, the bytes handed out must be a shorter, unchanged beginning of the old file, and
    // changed() must come exactly once.
    void fileBodyReadsTheFileAsItIs()
    {
        QFETCH(qint64, piece);
        QFETCH(bool, writeBetween);
        // Two whole blocks, half a block and 3 bytes: enough to cross block borders, with a last
        // block that is not full.
        const qint64 size = 2 * UploadFileBody::kBlock + UploadFileBody::kBlock / 2 + 3;
        const QString path = m_files.filePath(QStringLiteral("body.bin"));
        QVERIFY(!writeRandomFile(path, size).isEmpty());
        QFile original(path);
        // Made an hour old, so that a write however soon moves its time.
        QVERIFY(original.open(QIODevice::ReadWrite));
        QVERIFY(original.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        original.close();
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray expected = original.readAll();
        original.close();

        UploadFileBody body(path);
        QSignalSpy changed(&body, &UploadFileBody::changed);
        QVERIFY(body.open(QIODevice::ReadOnly));
        QCOMPARE(body.size(), size);
        QByteArray got;
        QByteArray buffer(piece, Qt::Uninitialized);
        bool written = false;
        while (!body.atEnd()) {
            const qint64 n = body.read(buffer.data(), buffer.size());
            // atEnd() may still be false when the body ends early, so a read that gives nothing
            // has to leave the loop, which could otherwise run forever.
            if (n <= 0)
                break;
            got.append(buffer.constData(), n);
            if (writeBetween && !written) {
                // Past what is read so far: only the check can see it.
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // The 8 bytes go from size - 10 to size - 3, inside the file, so the size stays
                // and only the time and the content tell of the write.
                QVERIFY(file.seek(size - 10));
                QCOMPARE(file.write("changed!"), 8);
                file.close();
                written = true;
            }
        }
        if (!writeBetween) {
            QCOMPARE(got.size(), size);
            QVERIFY(got == expected);
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(changed.count(), 1);
            QVERIFY(got.size() < size);
            // Whatever was handed out before the end has to be old content; a single byte of the
            // new one would show here.
            QVERIFY(got == expected.left(got.size()));
        }
        QFile::remove(path);
    }

    // A write in the same step of the file system's clock as the last one
    // before the body was opened leaves the file's size and times as they
    // were: what was read must still match the file before the body ends.
    void fileBodySeesAWriteInTheSameTimeStep_data()
    {
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<QString>("write");
        const qint64 block = UploadFileBody::kBlock;
        QTest::newRow("small pieces, other bytes") << qint64(64 * 1024) << "other";
        QTest::newRow("whole blocks, other bytes") << block << "other";
        QTest::newRow("small pieces, the same bytes") << qint64(64 * 1024) << "same";
        QTest::newRow("whole blocks, the same bytes") << block << "same";
        QTest::newRow("small pieces, no write") << qint64(64 * 1024) << "none";
        QTest::newRow("whole blocks, no write") << block << "none";
    }
    // Each attempt stamps the file, opens the body, reads one piece, writes behind its back and
    // looks whether size and times stayed the same. Only an attempt where they did is judged.
    // Other bytes must end the body early; the same bytes, or no write at all, must let it run to
    // its full size.
    void fileBodySeesAWriteInTheSameTimeStep()
    {
        QFETCH(qint64, piece);
        QFETCH(QString, write);
        CoarseTimeFolder coarse(m_files.filePath(QStringLiteral("coarse")));
        // Without the helper's mount the test tries the ordinary temporary folder, where such a
        // write may or may not keep the times; the skip at the end covers the latter.
        const QString folder = coarse.path().isEmpty() ? m_files.path() : coarse.path();
        const QString path = folder + QStringLiteral("/recent.bin");
        const qint64 size = UploadFileBody::kBlock + UploadFileBody::kBlock / 2;
        // Into the first block, already read and handed out when it lands:
        // the body would be half the old file, half the new one.
        const qint64 at = 100;
        QVERIFY(!writeRandomFile(path, size).isEmpty());
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray content = original.readAll();
        original.close();
        QCOMPARE(content.size(), size);
        // Both kinds of write are 8 bytes long at the same place, so the rows differ only in
        // whether the content changes.
        const QByteArray bytes = write == QLatin1String("other") ? QByteArray("changed!") : content.mid(at, 8);
        // Matters only for the "other" rows: random content that happened to read "changed!" at
        // that place would turn the write into one of the same bytes. In the other rows the second
        // half is true.
        QVERIFY(bytes != content.mid(at, 8) || write != QLatin1String("other"));

        // Until the write really lands in the step of the one before.
        bool shown = false;
        // Whether two writes share a step of the clock is a matter of timing, so up to 1000
        // attempts are made; the first that succeeds ends the loop.
        for (int attempt = 0; attempt < 1000 && !shown; ++attempt) {
            // The last write before the body opens the file, stamped now.
            QVERIFY(writeAt(path, 0, content.left(1)));
            // Taken after the stamping write and before the body opens, so it shows the same size
            // and times that the body finds.
            struct stat opened;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &opened), 0);
            UploadFileBody body(path);
            QSignalSpy changed(&body, &UploadFileBody::changed);
            QVERIFY(body.open(QIODevice::ReadOnly));
            QByteArray buffer(piece, Qt::Uninitialized);
            QByteArray got;
            // Even the smallest piece, 64 KiB, covers bytes 100 to 107, so the old ones are
            // already in `got` when the write lands.
            const qint64 first = body.read(buffer.data(), buffer.size());
            QVERIFY(first > 0);
            got.append(buffer.constData(), first);
            if (write != QLatin1String("none"))
                QVERIFY(writeAt(path, at, bytes));
            struct stat now;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &now), 0);
            // The clock moved on between the two writes, so this attempt says nothing about equal
            // times. The old 8 bytes are put back first, because the next attempt compares against
            // `content` again.
            if (!sameSizeAndTimes(opened, now)) {
                QVERIFY(writeAt(path, at, content.mid(at, 8)));
                continue;
            }
            shown = true;
            while (!body.atEnd()) {
                const qint64 n = body.read(buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                got.append(buffer.constData(), n);
            }
            // The size and times gave no hint, so the missing rest and the one signal can only
            // come from comparing the content. Half an old and half a new file must not come out.
            if (write == QLatin1String("other")) {
                QCOMPARE(changed.count(), 1);
                QVERIFY(got.size() < size);
                QVERIFY(got == content.left(got.size()));
            } else {
                // A write that leaves the bytes as they were is no change: no signal, and the
                // whole file is delivered.
                QCOMPARE(changed.count(), 0);
                QCOMPARE(got.size(), size);
                QVERIFY(got == content);
            }
        }
        // If no attempt kept the times, nothing was tested, which is reported as a skip and not as
        // a pass or a failure.
        if (!shown)
            QSKIP("no write here kept the file's times: this file system stamps each write afresh");
    }

    void refusedUploadsFailLater_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("board");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("message");
        // The file written is 2 MiB, so a limit of 1 MiB refuses it, while the 300 MiB of the
        // other rows leaves the missing file or the binder as the only reason.
        QTest::newRow("above the limit") << "big.bin"
                                         << "mine" << 1 * kMiB << "failed:r:413"
                                         << "The file is larger than your upload limit.";
        QTest::newRow("missing file") << ""
                                      << "mine" << 300 * kMiB << "failed:r:404"
                                      << "Not found.";
        QTest::newRow("unknown binder") << "big.bin"
                                        << "B-nobody-has" << 300 * kMiB << "failed:r:404"
                                        << "Not found.";
        // An id that looks like a path gets the same answer as one that nobody has.
        QTest::newRow("malformed binder") << "big.bin"
                                          << "../etc" << 300 * kMiB << "failed:r:404"
                                          << "Not found.";
    }
    // A refusal must come later through the callback, not from inside the call, with the row's
    // exact code and message.
    void refusedUploadsFailLater()
    {
        QFETCH(QString, file);
        QFETCH(QString, board);
        // "mine" in a row stands for the real board; other values are passed on as they are.
        if (board == QLatin1String("mine"))
            board = m_board;
        QFETCH(qint64, cap);
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        const QString path = m_files.filePath(file.isEmpty() ? QStringLiteral("not-there.bin") : file);
        if (!file.isEmpty())
            QVERIFY(!writeRandomFile(path, 2 * kMiB).isEmpty());
        const qsizetype before = uploadCount();
        QVERIFY(setCap(cap));

        UploadRecorder rec;
        BoardDocumentUploadModel model(&rec);
        model.uploadDocument(path, board, QStringLiteral("r"));
        QVERIFY(rec.outcomes.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rec.outcomes.isEmpty(), 10000);
        // Restored before the comparisons, because a failing QCOMPARE leaves the function at once
        // and would hand a 1 MiB limit to the tests after it.
        QVERIFY(setCap(300 * kMiB));
        QCOMPARE(rec.outcomes, QStringList{outcome});
        QCOMPARE(rec.messages, QStringList{message});
        // Refused before the transfer: not a byte went out.
        QVERIFY(rec.progress.isEmpty());
        QVERIFY(serviceIdle(20000));
        QCOMPARE(uploadCount(), before);
    }

    // Works on the last file an earlier test has stored, so it cannot run alone: without an upload
    // before it there is no hash to ask for.
    void storedFilesNeedASession()
    {
        const QString sha = lastUpload().value(QStringLiteral("sha256")).toString();
        QVERIFY(!sha.isEmpty());
        const QUrl url(m_service->baseURL() + QStringLiteral("/files/") + sha);
        QNetworkAccessManager network;
        // Fetches the file with the given Authorization header, or with none when it is empty, and
        // returns the HTTP status. A request that does not finish in 20 seconds gives -1, which
        // matches none of the expected values.
        auto status = [&](const QByteArray& auth, QByteArray* body) {
            QNetworkRequest request(url);
            if (!auth.isEmpty())
                request.setRawHeader("Authorization", auth);
            QNetworkReply* reply = network.get(request);
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000))
                return -1;
            if (body)
                *body = reply->readAll();
            // deleteLater() acts only when the event loop runs again, so the status can still be
            // read from the reply on the next line.
            reply->deleteLater();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(status(QByteArray(), nullptr), 401);
        QCOMPARE(status("Bearer not-a-token", nullptr), 401);
        // Takes the token from the session the SDK itself keeps on disk since signing in, so the
        // 200 below is the signed-in user's own access.
        const std::optional<CachedSession> kept = CachedSession::read(m_sdkData.path());
        QVERIFY(kept);
        QByteArray body;
        QCOMPARE(status("Bearer " + kept->token.toLatin1(), &body), 200);
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()), sha);

        // A stored file is no picture: the open picture route does not serve it.
        DownloadRecorder rec;
        HttpConnection get(&rec, QStringLiteral("p"));
        get.downloadData(QUrl(m_service->baseURL() + QStringLiteral("/pictures/") + sha));
        // For a download into memory a 404 is a normal answer with a status and a body, not an
        // error event.
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, QStringList{QStringLiteral("body:p:404")}, 10000);
    }

    void downloadsEndInTheirStatusOrError_data()
    {
        QTest::addColumn<QJsonObject>("setup");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QByteArray>("fileContent");  // empty: no file at the path
        const QByteArray config = QByteArray(200000, 'c');
        auto args = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
        // Each setup is the driver's argument object. The long content is added separately; 200000
        // bytes are enough for the progress checks, which the short rows skip.
        QJsonObject ok = args(R"({"name":"RaveloApp_config.json","status":200})");
        ok.insert(QStringLiteral("content"), QString::fromLatin1(config));
        QTest::newRow("200") << ok << "ready:t:200" << config;
        QTest::newRow("404") << args(R"({"name":"RaveloApp_config.json","status":404})") << "ready:t:404" << QByteArray("Not Found\n");
        QTest::newRow("500") << args(R"({"name":"RaveloApp_config.json","status":500})") << "ready:t:500"
                             << QByteArray("Internal Server Error\n");
        // The status and content expected are those of the target, macagentver.txt, which the test
        // itself sets up before each row.
        QTest::newRow("redirect") << args(R"({"name":"RaveloApp_config.json","redirect":"/client/macagentver.txt"})")
                                  << "ready:t:200" << QByteArray("2.1.7");
        QTest::newRow("late") << args(R"({"name":"RaveloApp_config.json","content":"late","delay_ms":300})") << "ready:t:200"
                              << QByteArray("late");
        // Only 4 of 16 bytes arrive before the connection ends. The next row stops at the same
        // point but leaves the connection open, so only the stall timeout can end it.
        QTest::newRow("cut off") << args(R"({"name":"RaveloApp_config.json","content":"0123456789abcdef","cut_after":4})")
                                 << "error:t" << QByteArray();
        QTest::newRow("stalled") << args(R"({"name":"RaveloApp_config.json","content":"0123456789abcdef","cut_after":4,"stall":true})")
                                 << "error:t" << QByteArray();
    }
    // An HTTP status, even 404 or 500, ends in "ready" with the answer's body in the file. Only a
    // transfer that breaks off or stalls ends in "error", and then no file may be left at the
    // path.
    void downloadsEndInTheirStatusOrError()
    {
        QFETCH(QJsonObject, setup);
        QFETCH(QString, event);
        QFETCH(QByteArray, fileContent);
        QVERIFY(setClientFile(QJsonDocument::fromJson(R"({"name":"macagentver.txt","content":"2.1.7"})").object()));
        QVERIFY(setClientFile(setup));
        const QString path = m_files.filePath(QStringLiteral("download.json"));
        // The rows share one path, so a file left by the row before would spoil the check that a
        // failed download leaves none.
        QFile::remove(path);

        DownloadRecorder rec;
        HttpConnection connection(&rec, QStringLiteral("t"));
        // One second without data counts as stalled. The "late" row waits 300 ms and so stays
        // below it.
        connection.setStallTimeout(1000);
        QCOMPARE(connection.downloadFile(clientURL(QStringLiteral("RaveloApp_config.json")), path), 0);
        QVERIFY(rec.events.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rec.events.isEmpty(), 20000);
        // Leaves time for a second event, which the comparison of the whole list would then show.
        QTest::qWait(100);
        QCOMPARE(rec.events, QStringList{event});
        if (setup.value(QStringLiteral("stall")).toBool())
            QCOMPARE(rec.error.code, qint32(QNetworkReply::TimeoutError));
        if (event.startsWith(QStringLiteral("error")))
            QVERIFY(!rec.error.description.isEmpty());
        // Rows with empty content are the broken transfers: the 4 bytes that did arrive must not
        // remain as a file.
        if (fileContent.isEmpty()) {
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileContent);
        if (fileContent.size() > 100000) {
            QVERIFY(!rec.progress.isEmpty());
            QCOMPARE(rec.progress.last(), qint32(fileContent.size()));
        }
    }

    // downloadData() hands the body and its type to the callback and takes no path, unlike
    // downloadFile().
    void downloadIntoMemoryGivesBodyAndType()
    {
        QJsonObject args;
        args.insert(QStringLiteral("name"), QStringLiteral("RaveloApp_config.json"));
        args.insert(QStringLiteral("content"), QStringLiteral("{\"v\":1}"));
        QVERIFY(setClientFile(args));
        DownloadRecorder rec;
        HttpConnection connection(&rec, QStringLiteral("m"));
        QCOMPARE(connection.downloadData(clientURL(QStringLiteral("RaveloApp_config.json"))), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, QStringList{QStringLiteral("body:m:200")}, 10000);
        QCOMPARE(rec.mimeType, QStringLiteral("application/json"));
        QCOMPARE(rec.body, QByteArray("{\"v\":1}"));
    }

    // The service holds its answer back for 200 ms, so both the cancel and the destruction at the
    // end of the inner scope come before any data. The wait of 600 ms then goes well past the
    // moment when an answer would have arrived.
    void cancelledOrDroppedDownloadsStaySilent()
    {
        QVERIFY(setClientFile(QJsonDocument::fromJson(R"({"name":"RaveloApp_config.json","content":"x","delay_ms":200})").object()));
        DownloadRecorder rec;
        HttpConnection cancelled(&rec, QStringLiteral("c"));
        cancelled.downloadFile(clientURL(QStringLiteral("RaveloApp_config.json")), m_files.filePath(QStringLiteral("c.json")));
        cancelled.cancel();
        {
            HttpConnection dropped(&rec, QStringLiteral("d"));
            dropped.downloadFile(clientURL(QStringLiteral("RaveloApp_config.json")), m_files.filePath(QStringLiteral("d.json")));
        }
        QTest::qWait(600);
        QVERIFY(rec.events.isEmpty());
        QVERIFY(!QFileInfo::exists(m_files.filePath(QStringLiteral("c.json"))));
    }

    // Follows a picture from the service into the SDK's cache: no URL at first, then a local file
    // with the same bytes, and the "userUpdated" event after it.
    void profilePictureLandsInCacheThenUserUpdated()
    {
        UserProfileModel profile(&m_rec);
        QVERIFY(profile.getProfilePicture2x().isEmpty());
        // Clears what earlier steps left behind, so a "userUpdated" found at the end belongs to
        // the new picture.
        m_rec.events.clear();
        const QByteArray png = pngBytes({64, 64}, Qt::magenta);
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_userId);
        // The picture goes to the driver inside JSON, which cannot hold raw bytes, hence base64.
        args.insert(QStringLiteral("data"), QString::fromLatin1(png.toBase64()));
        QCOMPARE(m_driver.call(QStringLiteral("driver.setPicture"), args).value(QStringLiteral("code")).toInt(-1), 0);

        QTRY_VERIFY_WITH_TIMEOUT(!profile.getProfilePicture2x().isEmpty(), 10000);
        // The change callback follows the landing of the file.
        QTRY_VERIFY_WITH_TIMEOUT(m_rec.events.endsWith(QStringLiteral("userUpdated")), 10000);
        const QUrl url = profile.getProfilePicture2x();
        QVERIFY(url.isLocalFile());
        // The URL must point into the SDK's own cache folder, not at the service, so the picture
        // can be shown without another request.
        QVERIFY(url.toLocalFile().startsWith(m_sdkData.path() + QStringLiteral("/cache/")));
        QFile cached(url.toLocalFile());
        QVERIFY(cached.open(QIODevice::ReadOnly));
        QCOMPARE(cached.readAll(), png);
        QVERIFY(!m_rec.wrongThreadOrInsideCall);
    }
};

// Runs on a QCoreApplication, so no display is needed; QImage can encode and decode pictures
// without one. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(tst_TransferService)
#include "tst_TransferService.moc"
