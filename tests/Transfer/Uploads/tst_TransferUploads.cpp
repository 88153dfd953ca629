// Uploads through the transfer manager against ravelo-service as a process,
// with an SDK session signed in here: content read back from the service,
// failures with Try again and Save To Local, cancels, and the binder picker.
#include "Helpers/Utilities/ZipFileRender.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZButton.h"
#include "SDK/CachedSession.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/FileSizeLimit.h"
#include "Support/PrivateHome.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/SignedInFixture.h"
#include "Support/UploadsFixture.h"
#include "Transfer/PZDownloadTask.h"
#include "Transfer/PZNewBinderWindowController.h"
#include "Transfer/PZProgressWindowPresenter.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZUploadProgressWindowController.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZUploadTask.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Shared by account creation and sign-in in initTestCase, which have to agree on it.
const QString kPassword = QStringLiteral("correct horse 7");
constexpr qint64 kMiB = 1024 * 1024;

// The shown alert on `window` saying that `name` could not be saved, if any.
PZAlertBlocks* failureAlertOn(QWidget* window, const QString& name)
{
    // findChildren searches the whole widget tree below the window. An alert that was dismissed
    // but not yet deleted is still found there, so isVisible keeps an old one from matching. The
    // text is compared whole, including the curly quotes, with the bare file name and not its
    // path.
    for (PZAlertBlocks* alert : window->findChildren<PZAlertBlocks*>())
        if (alert->isVisible() && alert->text() == QStringLiteral("The file could not be saved as \u201C%1\u201D.").arg(name))
            return alert;
    // Null means no such alert yet, which lets callers poll this until one appears.
    return nullptr;
}

// The content differs on every run, so no test can hold a fixed digest; each compares with one
// taken when its file was written.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Writes `size` random bytes and returns their SHA-256 in hex, or an empty string if the file
// cannot be opened. A size of 0 still gives the digest of empty input, so an empty return means
// failure alone. The file is closed on return, so callers can upload or hash it at once.
QString writeRandomFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // Works in blocks so that a large file is never held in memory whole: 200 MiB goes out as 50
    // blocks of 4 MiB. The digest is fed the same blocks, so it describes what was generated
    // without reading the file back.
    for (qint64 left = size; left > 0;) {
        const QByteArray block = randomBytes(std::min<qint64>(left, 4 * kMiB));
        file.write(block);
        sha.addData(block);
        left -= block.size();
    }
    return QString::fromLatin1(sha.result().toHex());
}

// Hex digest in the same form as writeRandomFile gives, so the two compare directly. Empty if the
// file cannot be opened.
QString sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // Given a device, the hash reads it to the end in pieces.
    sha.addData(&file);
    return QString::fromLatin1(sha.result().toHex());
}

// Every file below `folder` by relative path, with its SHA-256.
QMap<QString, QString> folderDigests(const QString& folder)
{
    // Keys are relative to `folder`, so a folder and its unpacked copy elsewhere compare equal
    // when names and contents match. Empty directories leave no entry.
    QMap<QString, QString> out;
    // Hidden files are listed too, so a stray one in an archive makes the comparison fail instead
    // of going unseen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), sha256Of(path));
    }
    return out;
}

// Spins the event loop without the sleeps of QTest::qWaitFor, so that
// transfers driven by the loop run at full speed.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    // The condition is asked once before the loop starts, then on every 20 ms tick, and once more
    // for the result. It therefore has to be free of side effects and stay true once it is true; a
    // state that comes and goes between ticks can be missed.
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The limit is checked on ticks alone, so the wait can run over `ms` by a tick or by
        // however long a handler blocks the loop.
        if (done() || t.elapsed() > ms)
            loop.quit();
    });
    poll.start(20);
    if (!done())
        loop.exec();
    // Asked afresh instead of remembering why the loop ended, so a condition met on the last tick
    // still counts as success.
    return done();
}

// Null if the manager holds no task, more than one, or a single task that is not an upload. Tests
// call it right after starting an upload, before the event loop has had a chance to finish and
// remove the task.
PZUploadTask* onlyUploadTask(PZUploadRequestManager& manager)
{
    const QList<PZBaseTask*> tasks = manager.taskArray();
    return tasks.size() == 1 ? qobject_cast<PZUploadTask*>(tasks.first()) : nullptr;
}
}  // namespace

// QtTest runs the slots in the order declared, all against the one service and account set up in
// initTestCase, so stored uploads pile up from test to test. Tests stay apart by using binder
// names of their own, and by comparing totals with a count taken at their start. A typical test
// arms a fault, starts an upload on a fresh manager, finds its task, drives the window or the
// task, then checks what the service holds. Each should end with the service idle, since a body
// still in flight would disturb the next test's faults and counts.
class tst_TransferUploads : public QObject, protected UploadsFixture {
    Q_OBJECT

private:
    // Holds the files the tests choose for upload and the places they save to; removed with the
    // test object. It is shared by all tests, so file names must not clash.
    QTemporaryDir m_files;
    // Downloads are expected in the Downloads folder of this home, not in the one of whoever runs
    // the tests.
    PrivateHome m_home;
    // Paths handed to PZRevealInFolder, in order, recorded by the revealer set in initTestCase.
    // Tests compare the whole list, so each one that adds to it clears it.
    QStringList m_revealed;
    // Binder ids by the name a test uses, filled by boardId.
    QHash<QString, QString> m_ids;

    // What the service has stored for one binder, picked by board id from the list of all uploads.
    // Results are complete only when nothing is still being sent.
    QList<QJsonObject> uploadsTo(const QString& board)
    {
        QList<QJsonObject> out;
        for (const QJsonValue& v : uploads())
            if (v.toObject().value(QStringLiteral("board_id")).toString() == boardId(board))
                out.append(v.toObject());
        return out;
    }
    // Makes a binder through the service's driver, outside the code under test, and returns its
    // id. Unlike boardId it remembers nothing, so calling it twice with one name asks for two
    // binders.
    QString createBoard(const QString& name)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_userId);
        args.insert(QStringLiteral("name"), name);
        const QJsonObject r = m_driver.result(QStringLiteral("driver.createBoard"), args);
        // The id is taken from `board_id` if the answer has one, otherwise from the `id` inside
        // `board`. With neither, the result is empty, which callers can test for.
        return r.value(QStringLiteral("board_id")).toString().isEmpty()
            ? r.value(QStringLiteral("board")).toObject().value(QStringLiteral("id")).toString()
            : r.value(QStringLiteral("board_id")).toString();
    }
    // A binder of the user's own, made on first use under a name of the test's.
    CUserBoardPtr board(const QString& name) { return std::make_shared<CUserBoard>(boardId(name)); }
    // Creates the binder the first time a name is asked for and gives the same id from then on, so
    // uploading to a name and later counting its uploads speak of the same binder. A mistyped name
    // is not an error here: it makes a new, empty binder.
    QString boardId(const QString& name)
    {
        if (!m_ids.contains(name))
            m_ids.insert(name, createBoard(name));
        return m_ids.value(name);
    }
    // Fetches a stored file by digest straight from the service, with a network manager of its
    // own, so that what landed is judged without the transfer code. Empty if there is no kept
    // session or the reply takes over two minutes.
    QByteArray storedBytes(const QString& sha)
    {
        // The service wants a bearer token; the one kept on disk by the sign-in of initTestCase is
        // used.
        const std::optional<CachedSession> kept = CachedSession::read(m_sdkData.path());
        if (!kept)
            return {};
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_service->baseURL() + QStringLiteral("/files/") + sha));
        request.setRawHeader("Authorization", "Bearer " + kept->token.toUtf8());
        QNetworkReply* reply = network.get(request);
        // The reply is a child of the local network manager, so the early return leaves nothing
        // behind.
        if (!waitUntil([reply] { return reply->isFinished(); }, 120000))
            return {};
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    // Waits until the manager has no tasks and is not running. False if time runs out or an upload
    // has failed, so a test expecting success stops at once instead of sitting out a limit of up
    // to ten minutes. Only failed uploads cut the wait short; a failed download runs to the limit.
    bool managerIdle(PZUploadRequestManager& manager, int ms)
    {
        // A failed upload waits for the user: that ends the wait as well.
        auto failed = [&] {
            for (PZBaseTask* t : manager.taskArray())
                if (auto* u = qobject_cast<PZUploadTask*>(t); u && u->isFailed())
                    return true;
            return false;
        };
        waitUntil([&] { return (manager.taskArray().isEmpty() && !manager.isRunning()) || failed(); }, ms);
        // Asked again because the wait may have ended through a failure or the time limit.
        return manager.taskArray().isEmpty() && !manager.isRunning();
    }

private slots:
    // The order matters: the account needs the running service, the cap needs the account's id,
    // and signing in needs the account. If a check fails here, QtTest skips the tests.
    void initTestCase()
    {
        QVERIFY(m_files.isValid() && m_home.isValid());
        QVERIFY(startService());
        m_userId = createAccount(QStringLiteral("mover@example.test"), kPassword, QStringLiteral("Mo"), QStringLiteral("Ver"));
        QVERIFY(!m_userId.isEmpty());
        // The cap is twice the largest single file sent below, which is 200 MiB.
        QVERIFY(setUploadCap(m_userId, 400 * kMiB));

        QVERIFY(signIn(QStringLiteral("mover@example.test"), kPassword, 10000));
        // From here on a reveal is only recorded, so tests can check which path was reported.
        PZRevealInFolder::setRevealer([this](const QString& path) { m_revealed.append(path); });
    }

    void cleanupTestCase()
    {
        // The revealer set in initTestCase captures this object, so it is taken back before the
        // object goes.
        PZRevealInFolder::setRevealer({});
        endSession();
    }

    // One upload of a 200 MiB file and a folder of 1000 files into two binders has to leave
    // exactly two entries in each: the file unchanged and the folder as a zip. The contents are
    // compared by digest.
    void largeFileAndFolderIntoTwoBinders()
    {
        const QString big = m_files.filePath(QStringLiteral("big recording.bin"));
        const QString bigSha = writeRandomFile(big, 200 * kMiB);
        QVERIFY(!bigSha.isEmpty());
        const QString folder = m_files.filePath(QStringLiteral("Docs"));
        for (int i = 0; i < 1000; ++i) {
            // Spreads the files over ten subfolders, so the archive has to keep relative paths: i
            // = 123 becomes "part3/file 123.txt".
            const QString sub = QDir(folder).filePath(QStringLiteral("part%1").arg(i % 10));
            QDir().mkpath(sub);
            QFile f(QDir(sub).filePath(QStringLiteral("file %1.txt").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sizes vary from 1024 raw bytes (i % 40 = 0) to 4807 (i % 40 = 39, 1024 + 97 * 39);
            // Base64 then makes them 1368 to 6412 characters of text.
            f.write(randomBytes(1024 + 97 * (i % 40)).toBase64());
        }
        // Taken before the upload starts, as the reference for both unpacked archives.
        const QMap<QString, QString> chosen = folderDigests(folder);
        QCOMPARE(chosen.size(), 1000);

        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        manager.uploadFiles({QUrl::fromLocalFile(big), QUrl::fromLocalFile(folder)}, {board(QStringLiteral("B-first")), board(QStringLiteral("B-second"))});
        QVERIFY(manager.isRunning());
        PZUploadTask* task = onlyUploadTask(manager);
        QVERIFY(task);
        // Copied now, because the task is gone by the time the folder's removal is checked.
        const QString work = task->workFolder();
        double highest = 0;
        // The window goes away with its task, so the highest value is collected while the upload
        // runs. The bar counts in thousandths: 1000 stands for 1.0.
        connect(windows.windowFor(task)->progressBar(), &QProgressBar::valueChanged, this, [&](int value) {
            highest = std::max(highest, value / 1000.0);
        });
        QVERIFY(managerIdle(manager, 600000));
        // Exactly 1.0 means the bar got to its end and never went past it.
        QCOMPARE(highest, 1.0);
        // The task's copies and archives went with it.
        QTRY_VERIFY(!QFileInfo::exists(work));

        for (const QString& id : {QStringLiteral("B-first"), QStringLiteral("B-second")}) {
            const QList<QJsonObject> stored = uploadsTo(id);
            QCOMPARE(stored.size(), 2);
            // Looked up by name, since the order in which the two uploads are listed is not part
            // of the test. Two entries with both names present also rule out a duplicate.
            QMap<QString, QJsonObject> byName;
            for (const QJsonObject& o : stored)
                byName.insert(o.value(QStringLiteral("name")).toString(), o);
            QCOMPARE(byName.value(QStringLiteral("big recording.bin")).value(QStringLiteral("sha256")).toString(), bigSha);
            QVERIFY(byName.contains(QStringLiteral("Docs.zip")));
            const QString zipSha = byName.value(QStringLiteral("Docs.zip")).value(QStringLiteral("sha256")).toString();
            // The archive's own digest cannot be known beforehand, so it is fetched, unpacked and
            // judged by the files in it.
            const QByteArray archive = storedBytes(zipSha);
            QVERIFY(!archive.isEmpty());
            QTemporaryDir out;
            QFile zip(out.filePath(QStringLiteral("Docs.zip")));
            QVERIFY(zip.open(QIODevice::WriteOnly));
            zip.write(archive);
            // Closing flushes the data; unzipFile opens the file by name and could otherwise see a
            // short archive.
            zip.close();
            const QString unpacked = out.filePath(QStringLiteral("unpacked"));
            QVERIFY(ZipFileRender::unzipFile(zip.fileName(), unpacked));
            // Relative paths have to match too, so the archive holds "part3/..." at its top and no
            // enclosing "Docs" folder.
            QCOMPARE(folderDigests(unpacked), chosen);
        }
        QVERIFY(serviceIdle());
        QFile::remove(big);
    }

    // With two binders and a fault on the second, the first keeps its file, the task waits as
    // failed, and Try again completes the second without storing another copy in the first.
    void failureForSecondBinderThenTryAgain()
    {
        const QString file = m_files.filePath(QStringLiteral("report.bin"));
        const QString sha = writeRandomFile(file, 48 * kMiB);
        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        // The first body runs slowly; the fault is armed for the body after it.
        QVERIFY(armUploadFault(-1, 0, 2));
        manager.uploadFiles({QUrl::fromLocalFile(file)}, {board(QStringLiteral("B-ok")), board(QStringLiteral("B-fails"))});
        PZUploadTask* task = onlyUploadTask(manager);
        QVERIFY(task);
        // The second fault may be armed only once the first body is on its way. Armed earlier, it
        // could hit the body for B-ok, and the counts below would be the wrong way round.
        QVERIFY(QTest::qWaitFor([&] { return activeUploads() == 1; }, 30000));
        QVERIFY(armUploadFault(kMiB, 500, 0));
        QVERIFY(waitUntil([&] { return task->isFailed(); }, 120000));
        PZUploadProgressWindowController* window = windows.windowFor(task);
        QCOMPARE(window->titleTextField()->text(), QStringLiteral("Upload failed..."));
        // isVisibleTo asks whether the button would show when its window does, so the check does
        // not depend on the window being on screen.
        QVERIFY(window->tryAgainButton()->isVisibleTo(window->window()));
        QVERIFY(window->saveLocolButton()->isVisibleTo(window->window()));
        QVERIFY(!window->progressBar()->isVisibleTo(window->window()));
        // One against none shows that the failure belongs to the second binder alone and that the
        // first upload was not undone.
        QCOMPARE(uploadsTo(QStringLiteral("B-ok")).size(), 1);
        QCOMPARE(uploadsTo(QStringLiteral("B-fails")).size(), 0);
        // The queue waits for the user.
        QVERIFY(manager.isRunning());

        QTest::mouseClick(window->tryAgainButton(), Qt::LeftButton);
        // Compared without waiting: the click is delivered synchronously, so the title has to
        // change within it.
        QCOMPARE(window->titleTextField()->text(), QStringLiteral("Uploading File..."));
        QVERIFY(managerIdle(manager, 120000));
        // Still one: the retry must not send the file again to the binder that already has it.
        QCOMPARE(uploadsTo(QStringLiteral("B-ok")).size(), 1);
        const QList<QJsonObject> retried = uploadsTo(QStringLiteral("B-fails"));
        QCOMPARE(retried.size(), 1);
        QCOMPARE(retried.first().value(QStringLiteral("sha256")).toString(), sha);
        QVERIFY(serviceIdle());
    }

    // An upload of several parts whose first part fails and whose later ones
    // land is a failed upload, whatever its last part did.
    void anEarlyFailedPartFailsTheUpload_data()
    {
        // The rows put several parts along binders, along files and along both, since a failure
        // has to be remembered across either. Fully stored, they come to 3, 3 and 4 entries.
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("binders");
        QTest::newRow("one file into three binders") << 1 << 3;
        QTest::newRow("three files into one binder") << 3 << 1;
        QTest::newRow("two files into two binders") << 2 << 2;
    }
    void anEarlyFailedPartFailsTheUpload()
    {
        QFETCH(int, files);
        QFETCH(int, binders);
        // Keeps the rows apart, as they share the folder and the service. The row 1x3 uses "part 1
        // of 1x3.bin" and the binders "B-early-1x3-1" to "B-early-1x3-3".
        const QString tag = QStringLiteral("%1x%2").arg(files).arg(binders);
        QList<QUrl> chosen;
        QStringList names;
        for (int i = 0; i < files; ++i) {
            // The first is the largest, so that the later files' bodies end after the first failed.
            const QString name = QStringLiteral("part %1 of %2.bin").arg(i + 1).arg(tag);
            const QString path = m_files.filePath(name);
            // The first file has 4 MiB and the later ones 1 MiB each.
            QVERIFY(!writeRandomFile(path, (i == 0 ? 4 : 1) * kMiB).isEmpty());
            chosen.append(QUrl::fromLocalFile(path));
            names.append(name);
        }
        QList<CUserBoardPtr> targets;
        QStringList boardNames;
        for (int i = 0; i < binders; ++i) {
            boardNames.append(QStringLiteral("B-early-%1-%2").arg(tag).arg(i + 1));
            targets.append(board(boardNames.last()));
        }
        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        // The first body the service reads is refused; every later one is stored.
        QVERIFY(armUploadFault(0, 503, 0));
        manager.uploadFiles(chosen, targets);
        PZUploadTask* task = onlyUploadTask(manager);
        QVERIFY(task);
        // Attached before the event loop runs again, so a later removal of the task cannot be
        // missed.
        QSignalSpy removed(&manager, &PZUploadRequestManager::taskRemoved);
        // Membership is asked first: a task no longer in the list may have been deleted, and
        // isFailed must not be called on it. The check after this keeps the same order.
        QVERIFY(waitUntil([&] { return !manager.taskArray().contains(task) || task->isFailed(); }, 120000));
        // The later parts landed: the first binder's request alone failed.
        if (binders > 1)
            QVERIFY(waitUntil([&] { return uploadsTo(boardNames.last()).size() == files; }, 60000));
        QVERIFY2(manager.taskArray().contains(task) && task->isFailed(), "the upload was counted as landed");
        // A failed task has to stay in the queue, so its removal may not have been announced
        // either.
        QCOMPARE(removed.size(), 0);
        PZUploadProgressWindowController* window = windows.windowFor(task);
        QVERIFY(window);
        QCOMPARE(window->titleTextField()->text(), QStringLiteral("Upload failed..."));
        QVERIFY(window->tryAgainButton()->isVisibleTo(window->window()));
        // At least one file is missing from the first binder. With several files some of them may
        // have landed, so the exact count is left open: 0 of 1, or fewer than 3 of 3.
        QVERIFY(uploadsTo(boardNames.first()).size() < files);

        // Tried again, every binder holds every file.
        QTest::mouseClick(window->tryAgainButton(), Qt::LeftButton);
        QVERIFY(managerIdle(manager, 120000));
        for (const QString& name : std::as_const(boardNames)) {
            QSet<QString> stored;
            for (const QJsonObject& o : uploadsTo(name))
                stored.insert(o.value(QStringLiteral("name")).toString());
            // As sets, the names must match both ways: nothing missing and nothing unexpected.
            QCOMPARE(stored, QSet<QString>(names.begin(), names.end()));
        }
        QVERIFY(serviceIdle());
    }

    // A failed clip can be saved to disk instead. Two saves that fail must leave the task waiting
    // and the disk as it was; the third succeeds, and only then may the task go and the file be
    // revealed.
    void saveToLocalReportsOnlyAfterSaving()
    {
        // A plain colour makes the saved picture easy to check, and PNG is lossless, so the pixel
        // has to match exactly.
        QImage clip(640, 400, QImage::Format_RGB32);
        clip.fill(QColor(20, 120, 220));
        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        QVERIFY(armUploadFault(0, 503, 0));
        manager.uploadImage(clip, QStringLiteral("look"), {board(QStringLiteral("B-local"))});
        PZUploadTask* task = onlyUploadTask(manager);
        QVERIFY(task);
        QTRY_VERIFY_WITH_TIMEOUT(task->isFailed(), 30000);
        PZUploadProgressWindowController* window = windows.windowFor(task);

        // A place that cannot be written, and a disk that fills during the
        // copy over a file the user has: the window says so, the task waits,
        // and the file there stays as it was.
        const QString unwritable = m_files.filePath(QStringLiteral("no such folder/shot.png"));
        const QString existing = m_files.filePath(QStringLiteral("older shot.png"));
        QFile older(existing);
        // "older file" is 10 bytes long, hence the count.
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older file") == 10);
        older.close();
        for (const QString& place : {unwritable, existing}) {
            // The panel of the round before has to be gone first, or the lookup after the click
            // could return the old one.
            QTRY_VERIFY(!windows.savePanelFor(task));
            QTest::mouseClick(window->saveLocolButton(), Qt::LeftButton);
            QPointer<QFileDialog> panel = windows.savePanelFor(task);
            QVERIFY(panel);
            if (place == existing) {
                // The limit object lives only inside this block, so the place is chosen while it
                // is in force. isSet is checked because without the limit the save could go
                // through and replace the older file.
                const FileSizeLimit full(16);
                QVERIFY(full.isSet());
                // Emitting the signal stands in for the user choosing a place, with no need to
                // operate the dialog.
                emit panel->fileSelected(place);
            } else {
                emit panel->fileSelected(place);
            }
            panel->close();
            PZAlertBlocks* alert = nullptr;
            // The assignment is intended: the macro evaluates it again until an alert is found,
            // and the pointer is then kept for the click.
            QTRY_VERIFY(alert = failureAlertOn(window->window(), QFileInfo(place).fileName()));
            alert->buttonWithCode(PZAlertBlocks::kFirstButtonReturn)->click();
            QCOMPARE(manager.taskArray().size(), 1);
            QVERIFY(task->isFailed());
            // A failed save must not be reported as a finished one.
            QVERIFY(m_revealed.isEmpty());
        }
        older.open(QIODevice::ReadOnly);
        QCOMPARE(older.readAll(), QByteArray("older file"));
        // Hidden files are included, so a temporary file left by the broken copy would show up if
        // its name contained "shot". Only the older file may match.
        QCOMPARE(QDir(m_files.path()).entryList({QStringLiteral("*shot*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("older shot.png")});

        const QString target = m_files.filePath(QStringLiteral("saved shot.png"));
        QTRY_VERIFY(!windows.savePanelFor(task));
        QTest::mouseClick(window->saveLocolButton(), Qt::LeftButton);
        QPointer<QFileDialog> panel = windows.savePanelFor(task);
        QVERIFY(panel);
        // Sampled inside the taskRemoved handler, because looking after the wait could not tell
        // whether the file was there before or after the task was reported done.
        bool existedWhenReported = false;
        connect(&manager, &PZUploadRequestManager::taskRemoved, this, [&] { existedWhenReported = QFileInfo::exists(target); });
        emit panel->fileSelected(target);
        panel->close();
        QVERIFY(managerIdle(manager, 10000));
        QVERIFY(existedWhenReported);
        // One reveal only, for the save that worked; the two failed ones added nothing.
        QCOMPARE(m_revealed, QStringList{target});
        QImage saved(target, "PNG");
        QCOMPARE(saved.size(), clip.size());
        QCOMPARE(saved.pixelColor(10, 10), QColor(20, 120, 220));
        // Saving locally ends the task without the clip being sent after all.
        QVERIFY(uploadsTo(QStringLiteral("B-local")).isEmpty());
        m_revealed.clear();
    }

    // Cancelling while a body is on its way has to free the queue, store nothing and remove the
    // task's working folder.
    void cancelDuringUploadLeavesNothing()
    {
        const QString file = m_files.filePath(QStringLiteral("cancelled.bin"));
        QVERIFY(!writeRandomFile(file, 32 * kMiB).isEmpty());
        // Counts the uploads of all binders, so an entry stored under a wrong binder would be
        // noticed too.
        const qsizetype before = uploads().size();
        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        QVERIFY(armUploadFault(-1, 0, 20));
        manager.uploadFiles({QUrl::fromLocalFile(file)}, {board(QStringLiteral("B-cancel"))});
        PZUploadTask* task = onlyUploadTask(manager);
        QVERIFY(task);
        const QString work = task->workFolder();
        // Cancelling only counts as mid-upload once the service is reading the body.
        QVERIFY(QTest::qWaitFor([&] { return activeUploads() == 1; }, 30000));
        QTest::mouseClick(windows.windowFor(task)->cancleButton(), Qt::LeftButton);
        QVERIFY(managerIdle(manager, 10000));
        QVERIFY(serviceIdle());
        // Leaves time for a late entry to appear before the count is compared.
        QTest::qWait(300);
        QCOMPARE(uploads().size(), before);
        QTRY_VERIFY(!QFileInfo::exists(work));
    }

    // Here the cancel comes while the folder is still being zipped, so no request may ever start.
    void cancelDuringPreparationSendsNothing()
    {
        // A folder big enough that zipping it takes a while.
        const QString folder = m_files.filePath(QStringLiteral("Slow"));
        QDir().mkpath(folder);
        QVERIFY(!writeRandomFile(QDir(folder).filePath(QStringLiteral("a.bin")), 160 * kMiB).isEmpty());
        const qsizetype before = uploads().size();
        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        manager.uploadFiles({QUrl::fromLocalFile(folder)}, {board(QStringLiteral("B-prep"))});
        PZUploadTask* task = onlyUploadTask(manager);
        // Asked straight after uploadFiles, before the event loop runs, so the preparation cannot
        // have finished and moved on.
        QVERIFY(task && task->isPreparing());
        const QString work = task->workFolder();
        windows.windowFor(task)->cancleButtonClick();
        // The manager has to be free within 10 seconds, without waiting for the zipping to end;
        // the working folder is given up to 60 seconds to vanish.
        QVERIFY(managerIdle(manager, 10000));
        // The preparation ends by itself and removes what it wrote.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(work), 60000);
        QTest::qWait(500);
        QCOMPARE(uploads().size(), before);
        // Beside the unchanged count, no body may be under way that would be stored later.
        QCOMPARE(activeUploads(), 0);
        // Gives back 160 MiB of disk space before the next tests.
        QDir(folder).removeRecursively();
    }

    // The task as an engine: no presenter, so no window and no dialog, and
    // the user's three answers given straight to it.
    void aTaskWithoutAWindow_data()
    {
        // The action selects the branch of the test and also ends the binder's name, as in
        // "B-engine-retry", so rows never count each other's uploads.
        QTest::addColumn<QString>("action");
        QTest::newRow("try again, the chosen file gone meanwhile") << "retry";
        QTest::newRow("failed clip saved to a file") << "save";
        QTest::newRow("cancelled while sending") << "cancel";
    }
    void aTaskWithoutAWindow()
    {
        QFETCH(QString, action);
        const QString binder = QStringLiteral("B-engine-") + action;
        // Windows of earlier tests may still exist, so only widgets that were not there at the
        // start count as new.
        const QWidgetList widgetsBefore = QApplication::topLevelWidgets();
        auto noNewWindow = [&widgetsBefore] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!widgetsBefore.contains(w))
                    return false;
            return true;
        };
        m_revealed.clear();
        PZUploadRequestManager manager(nullptr);
        manager.setSession(m_session.get());

        if (action == QLatin1String("retry")) {
            const QString file = m_files.filePath(QStringLiteral("engine retry.bin"));
            const QString sha = writeRandomFile(file, 8 * kMiB);
            QVERIFY(armUploadFault(kMiB, 500, 0));
            manager.uploadFiles({QUrl::fromLocalFile(file)}, {board(binder)});
            PZUploadTask* task = onlyUploadTask(manager);
            QVERIFY(task);
            QVERIFY(waitUntil([&] { return task->isFailed(); }, 60000));
            QVERIFY(task->isFailed());
            // False for a chosen file even after it failed; the clip in the save branch turns true
            // once it has failed.
            QVERIFY(!task->canSaveFailed());
            QVERIFY(uploadsTo(binder).isEmpty());
            // What the user chose is sent as it was chosen, though it is gone now.
            QVERIFY(QFile::remove(file));
            task->retry();
            // The failed state has to be cleared by the call itself. managerIdle depends on that:
            // it stops at once on a task that still counts as failed.
            QVERIFY(!task->isFailed());
            QVERIFY(managerIdle(manager, 60000));
            const QList<QJsonObject> stored = uploadsTo(binder);
            QCOMPARE(stored.size(), 1);
            // The digest dates from when the file was written, so a match shows that the retry
            // sent the original bytes although the file has been removed.
            QCOMPARE(stored.first().value(QStringLiteral("sha256")).toString(), sha);
            QCOMPARE(stored.first().value(QStringLiteral("name")).toString(), QStringLiteral("engine retry.bin"));
        } else if (action == QLatin1String("save")) {
            QImage clip(320, 200, QImage::Format_RGB32);
            clip.fill(QColor(200, 40, 60));
            QVERIFY(armUploadFault(0, 503, 0));
            // The clip has no name here, so the task has to supply one; the check below expects it
            // exactly as spelled.
            manager.uploadImage(clip, QString(), {board(binder)});
            PZUploadTask* task = onlyUploadTask(manager);
            QVERIFY(task);
            QVERIFY(!task->canSaveFailed());
            QVERIFY(waitUntil([&] { return task->isFailed(); }, 30000));
            QVERIFY(task->canSaveFailed());
            QCOMPARE(task->failedFileName(), QStringLiteral("untitle.png"));
            // A place that cannot be written: the task goes on waiting.
            task->saveFailedTo(m_files.filePath(QStringLiteral("no such folder/engine.png")));
            // Checked without waiting, so the failed save has to leave the state right when the
            // call returns.
            QVERIFY(task->isFailed());
            QCOMPARE(manager.taskArray().size(), 1);
            const QString target = m_files.filePath(QStringLiteral("engine shot.png"));
            task->saveFailedTo(target);
            QVERIFY(managerIdle(manager, 10000));
            QCOMPARE(m_revealed, QStringList{target});
            QImage saved(target, "PNG");
            QCOMPARE(saved.size(), clip.size());
            QCOMPARE(saved.pixelColor(5, 5), QColor(200, 40, 60));
            QVERIFY(uploadsTo(binder).isEmpty());
        } else {
            const QString file = m_files.filePath(QStringLiteral("engine cancel.bin"));
            QVERIFY(!writeRandomFile(file, 32 * kMiB).isEmpty());
            const qsizetype before = uploads().size();
            QVERIFY(armUploadFault(-1, 0, 20));
            manager.uploadFiles({QUrl::fromLocalFile(file)}, {board(binder)});
            PZUploadTask* task = onlyUploadTask(manager);
            QVERIFY(task);
            // Read before the cancel, since the task may not outlive it.
            const QString work = task->workFolder();
            QVERIFY(QTest::qWaitFor([&] { return activeUploads() == 1; }, 30000));
            task->cancel();
            QVERIFY(managerIdle(manager, 10000));
            QVERIFY(serviceIdle());
            QCOMPARE(uploads().size(), before);
            QTRY_VERIFY(!QFileInfo::exists(work));
            // The file the user chose stays as it was.
            QCOMPARE(QFileInfo(file).size(), 32 * kMiB);
            QFile::remove(file);
        }
        // Checked when all is done, so it finds windows left open, not one that was opened and
        // closed in between.
        QVERIFY(noNewWindow());
        QVERIFY(serviceIdle());
        m_revealed.clear();
    }

    // Two downloads of one address, next to a file of that name already present, must yield two
    // further files and leave the first untouched.
    void downloadsNeverOverwrite()
    {
        m_revealed.clear();
        QJsonObject file;
        file.insert(QStringLiteral("name"), QStringLiteral("notes.txt"));
        file.insert(QStringLiteral("content"), QStringLiteral("downloaded notes"));
        // A missing code reads as -1, so an answer without one is not mistaken for success, which
        // is 0.
        QCOMPARE(m_driver.call(QStringLiteral("driver.setClientFile"), file).value(QStringLiteral("code")).toInt(-1), 0);
        const QString downloads = m_home.filePath(QStringLiteral("Downloads"));
        QDir().mkpath(downloads);
        QFile existing(QDir(downloads).filePath(QStringLiteral("notes.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        const QUrl url(m_service->baseURL() + QStringLiteral("/client/notes.txt?sig=abc"));
        manager.downloadFileWithURLRequest(QNetworkRequest(url));
        // Started before the first has finished, so both are after a free name at the same time
        // and must not settle on the same one.
        manager.downloadFileWithURLRequest(QNetworkRequest(url));
        QCOMPARE(manager.taskArray().size(), 2);
        QVERIFY(managerIdle(manager, 20000));
        QCOMPARE(m_revealed.size(), 2);
        QStringList names;
        for (const QString& path : std::as_const(m_revealed)) {
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(downloads).absoluteFilePath());
            names.append(QFileInfo(path).fileName());
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("downloaded notes"));
        }
        // Sorted, because which of the two downloads finishes first is not fixed.
        names.sort();
        // "notes.txt" is taken by the user's file, so numbering goes on with (2) and (3). The
        // query "?sig=abc" is no part of the names.
        QCOMPARE(names, (QStringList{QStringLiteral("notes (2).txt"), QStringLiteral("notes (3).txt")}));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("mine"));
        m_revealed.clear();
    }

    // A `cutAfter` of -1 goes with the rows that fail by status alone. The cut connection has
    // status 200 and breaks after 1000 of 200000 characters, so it can only be recognised as
    // failed by its missing rest. Its wording is not fixed here.
    void downloadFailuresAreShown_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found") << 404 << -1 << QStringLiteral("The server answered 404");
        QTest::newRow("service error") << 500 << -1 << QStringLiteral("The server answered 500");
        QTest::newRow("connection cut") << 200 << 1000 << QString();
    }

    void downloadFailuresAreShown()
    {
        QFETCH(int, status);
        QFETCH(int, cutAfter);
        QFETCH(QString, reason);
        m_revealed.clear();
        const QString downloads = m_home.filePath(QStringLiteral("Downloads"));
        // Removes what earlier tests downloaded, so that any file found at the end comes from this
        // failed download.
        QDir(downloads).removeRecursively();
        QJsonObject file;
        file.insert(QStringLiteral("name"), QStringLiteral("broken.bin"));
        file.insert(QStringLiteral("content"), QString(200000, QLatin1Char('x')));
        file.insert(QStringLiteral("status"), status);
        file.insert(QStringLiteral("cut_after"), cutAfter);
        QCOMPARE(m_driver.call(QStringLiteral("driver.setClientFile"), file).value(QStringLiteral("code")).toInt(-1), 0);

        PZProgressWindowPresenter windows;
        PZUploadRequestManager manager(&windows);
        manager.setSession(m_session.get());
        manager.downloadFileWithURLRequest(QNetworkRequest(QUrl(m_service->baseURL() + QStringLiteral("/client/broken.bin?sig=abc"))));
        // value(0) gives null for an empty list, which the check after it reports, where first()
        // would assert.
        auto* task = qobject_cast<PZDownloadTask*>(manager.taskArray().value(0));
        QVERIFY(task);
        QTRY_VERIFY_WITH_TIMEOUT(task->isFailed(), 20000);
        PZUploadProgressWindowController* window = windows.windowFor(task);
        QVERIFY(window && window->window()->isVisible());
        QCOMPARE(window->titleTextField()->text(), QStringLiteral("Download failed..."));
        QVERIFY(window->failureTextField()->isVisible());
        QVERIFY(!window->progressBar()->isVisible());
        QVERIFY2(window->failureMessage().startsWith(reason), qPrintable(window->failureMessage()));
        // Needed for the row that expects no particular wording: its prefix check passes with any
        // message.
        QVERIFY(!window->failureMessage().isEmpty());
        // The address carries a signature in its query, which must not reach the text shown to the
        // user.
        QVERIFY(!window->failureMessage().contains(QStringLiteral("sig=")));
        QVERIFY(m_revealed.isEmpty());
        // Neither a partial file nor a hidden temporary one may remain. A folder that was never
        // made again lists as empty as well.
        QVERIFY(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // It waits for the user, then goes with Cancel.
        QTest::qWait(300);
        QCOMPARE(manager.taskArray().size(), 1);
        QTest::mouseClick(window->cancleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(manager.taskArray().isEmpty(), 10000);
        QVERIFY(!manager.isRunning());
    }

    // Each offered name is too long in UTF-8 bytes: 300 two-byte letters and ".pdf" make 604, and
    // 120 three-byte letters and ".docx" make 365 although they are only 125 characters. The row
    // with "../../" also tries to lead out of the download folder.
    void hostileLongNamesAreSaved_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("extension");
        QTest::newRow("two-byte letters") << QString(300, QChar(0x00e9)) + QStringLiteral(".pdf") << QStringLiteral(".pdf");
        QTest::newRow("a path of long names") << QStringLiteral("../../") + QString(400, QLatin1Char('n')) + QStringLiteral(".txt")
                                              << QStringLiteral(".txt");
        QTest::newRow("wide letters") << QString(120, QChar(0x6587)) + QStringLiteral(".docx") << QStringLiteral(".docx");
    }

    void hostileLongNamesAreSaved()
    {
        QFETCH(QString, offered);
        QFETCH(QString, extension);
        m_revealed.clear();
        QJsonObject file;
        file.insert(QStringLiteral("name"), QStringLiteral("long.bin"));
        file.insert(QStringLiteral("content"), QStringLiteral("kept whole"));
        file.insert(QStringLiteral("attachment_name"), offered);
        QCOMPARE(m_driver.call(QStringLiteral("driver.setClientFile"), file).value(QStringLiteral("code")).toInt(-1), 0);
        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        manager.downloadFileWithURLRequest(QNetworkRequest(QUrl(m_service->baseURL() + QStringLiteral("/client/long.bin"))));
        QVERIFY(managerIdle(manager, 20000));
        QCOMPARE(m_revealed.size(), 1);
        const QFileInfo saved(m_revealed.first());
        // Whatever path the offered name contained, the file has to lie directly in Downloads.
        QCOMPARE(saved.absolutePath(), QFileInfo(m_home.filePath(QStringLiteral("Downloads"))).absoluteFilePath());
        // Measured in encoded bytes, since common file systems limit a name to 255 bytes and not
        // characters.
        QVERIFY(QFile::encodeName(saved.fileName()).size() <= 255);
        // The shortening has to take from the stem, so the file keeps its type.
        QVERIFY(saved.fileName().endsWith(extension));
        QFile f(saved.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("kept whole"));
        m_revealed.clear();
    }

    // A binder made in the picker comes first in the list and is checked; one made elsewhere also
    // comes first but stays unchecked. A search hides checked binders from the selection without
    // unchecking them.
    void pickerChecksOnlyTheBinderItCreated()
    {
        const QString older = createBoard(QStringLiteral("Older binder"));
        QVERIFY(!older.isEmpty());
        QTest::qWait(300);
        PZTopicSelectionViewController picker;
        picker.view()->resize(320, 400);
        QTRY_VERIFY(!picker.allArray().isEmpty());
        // Binders of earlier tests are listed too, so the counts below are relative to this one.
        const qsizetype listed = picker.allArray().size();

        // Set up before createNewTopic, so the dialog is answered from the event loop even if that
        // call does not return until it is closed.
        QTimer::singleShot(200, this, [&picker] {
            PZNewBinderWindowController* dialog = picker.binderNewWindowController();
            QVERIFY(dialog && dialog->window()->isVisible());
            dialog->titleTextField()->setText(QStringLiteral("Made in the picker"));
            dialog->doneButton()->click();
        });
        picker.createNewTopic();
        QTRY_COMPARE_WITH_TIMEOUT(picker.allArray().size(), listed + 1, 10000);
        QCOMPARE(picker.allArray().first()->userBoard->getBoardName(), QStringLiteral("Made in the picker"));
        QVERIFY(picker.allArray().first()->isSelected);
        QCOMPARE(picker.selectedBoard().size(), 1);

        // Made through the driver, so the picker can only learn of it from the service.
        QVERIFY(!createBoard(QStringLiteral("Made elsewhere")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(picker.allArray().size(), listed + 2, 10000);
        QCOMPARE(picker.allArray().first()->userBoard->getBoardName(), QStringLiteral("Made elsewhere"));
        QVERIFY(!picker.allArray().first()->isSelected);

        // Search after a pause; a checked binder hidden by it is not returned.
        QTest::keyClicks(picker.searchField(), QStringLiteral("ELSEW"));
        // Right after typing the full list still stands, which shows that the filter waits for a
        // pause; the next check waits for it. "ELSEW" finds "Made elsewhere", so case is ignored.
        QCOMPARE(picker.contentArray().size(), listed + 2);
        QTRY_COMPARE(picker.contentArray().size(), 1);
        QVERIFY(picker.selectedBoard().isEmpty());
        picker.searchField()->clear();
        QTRY_COMPARE(picker.contentArray().size(), listed + 2);
        // Clearing the search brings the checked binder back into the selection, still checked.
        QCOMPARE(picker.selectedBoard().size(), 1);
    }

    // A task works in the session its manager was handed, and in no other:
    // a manager handed none keeps its tasks' copies out of the session's folder.
    void tasksWorkInTheHandedSession_data()
    {
        QTest::addColumn<bool>("handed");
        QTest::newRow("handed the session") << true;
        QTest::newRow("handed none") << false;
    }
    void tasksWorkInTheHandedSession()
    {
        QFETCH(bool, handed);
        const QString file = m_files.filePath(QStringLiteral("where.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("where it is copied") > 0);
        f.close();
        PZUploadRequestManager manager;
        if (handed)
            manager.setSession(m_session.get());
        manager.uploadFiles({QUrl::fromLocalFile(file)}, {board(QStringLiteral("B-nowhere"))});
        PZUploadTask* task = onlyUploadTask(manager);
        QVERIFY(task);
        // The closing slash keeps a neighbour from matching: without it, a folder "temp2" would
        // count as lying inside "temp".
        const QString sessionFolder = QDir(m_session->getResourceTempFolder()).absolutePath() + QLatin1Char('/');
        // One comparison serves both rows: inside the session's folder when the session was handed
        // over, outside it when not.
        QVERIFY2(QDir(task->workFolder()).absolutePath().startsWith(sessionFolder) == handed, qPrintable(task->workFolder()));
        // Only the place of the working folder matters here, so the upload is dropped instead of
        // being waited for.
        manager.cancelAllTask();
        QVERIFY(managerIdle(manager, 60000));
    }
};

QTEST_MAIN(tst_TransferUploads)
#include "tst_TransferUploads.moc"
