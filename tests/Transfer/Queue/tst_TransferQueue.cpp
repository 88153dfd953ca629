// The transfer queue without a display: uploads wait in line, run, fail,
// are tried again and cancelled, with the SDK's answers given by the test
// (a late answer cannot be had from a real service on demand).
#include "SDK/CBoardPage.h"
#include "Transfer/PZDownloadTask.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZUploadTask.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Call {
    QString kind;  // "page" or "file"
    QString boardId;
    // Names one file's request, and the task's document callbacks are matched by it. It stays
    // empty for pages, which are matched by binder id.
    QString tag;
};

// Records what the tasks send; the test answers through `delegate`.
class RecordingChannel : public PZUploadChannel {
public:
    // The log and the counter belong to the test and are shared by the channels, so the order of
    // sends can be read across tasks. They must outlive the channel.
    RecordingChannel(BoardDocumentUploadModelDelegate* delegate, QList<Call>* log, int* cleanups)
        : delegate(delegate)
        , m_log(log)
        , m_cleanups(cleanups)
    {
    }
    // Notes the binder and returns without an answer, so the request stays open until the test
    // calls one of the task's callbacks. That is what lets a case stop at any point between
    // sending and answering.
    void createBoardPageImage(const QString&, const CUserBoardPtr& board, const QString&, quint32, quint32,
                              const QString&, const QString&, const QString&) override
    {
        m_log->append({QStringLiteral("page"), board->getBoardId(), {}});
    }
    void createBoardPageVideo(const QString&, const CUserBoardPtr& board, const QString&, quint32, quint32,
                              const QString&, const QString&, quint64, const QString&) override
    {
        m_log->append({QStringLiteral("page"), board->getBoardId(), {}});
    }
    // Called once for each file and binder: two files for two binders make four entries in the
    // end, each with its own tag.
    void uploadDocument(const QString&, const QString& boardId, const QString& tag) override
    {
        m_log->append({QStringLiteral("file"), boardId, tag});
    }
    void cleanup() override { ++*m_cleanups; }

    BoardDocumentUploadModelDelegate* delegate;

private:
    QList<Call>* m_log;
    int* m_cleanups;
};

// The name is built from the id, so binder "P" is called "Binder P", the text the notice of an
// unfinished upload is compared with.
CUserBoardPtr board(const QString& id)
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), QStringLiteral("Binder ") + id);
    return CUserBoard::fromJson(json);
}

QImage clip()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}
}  // namespace

// Each case hands work to a fresh manager, reads from m_calls what was sent, and plays the service
// by calling the task's callbacks directly. Two kinds of timing are told apart throughout: a plain
// QCOMPARE after a call means the effect must come within that call, while QTRY_COMPARE lets the
// event loop turn first, as for a finished task leaving the list and the next one starting.
// Replacing one by the other changes what a case proves.
class tst_TransferQueue : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    // Source files are kept apart from m_temp, because init() and the leftover checks clear and
    // list that folder.
    QTemporaryDir m_files;
    QList<Call> m_calls;
    int m_cleanups = 0;
    // Declared after the log and the counter so that it is destroyed before them, as its channels
    // hold pointers to both.
    std::unique_ptr<PZUploadRequestManager> m_manager;

    // The uploads in the order of the manager's list, with downloads left out by the cast. The
    // cases take first() as the head of the line. The pointers are good only until the event loop
    // turns after a task's end, so the list is asked for anew after each wait.
    QList<PZUploadTask*> uploads() const
    {
        QList<PZUploadTask*> out;
        for (PZBaseTask* t : m_manager->taskArray())
            if (auto* u = qobject_cast<PZUploadTask*>(t))
                out.append(u);
        return out;
    }
    // Binder ids in the order sent, repeats included: a page sent to A, failed and tried again
    // gives A, A.
    QStringList pagesSent() const
    {
        QStringList out;
        for (const Call& c : m_calls)
            if (c.kind == QLatin1String("page"))
                out.append(c.boardId);
        return out;
    }
    // Keeps the order of sending, so at(0) and at(1) are the first and second file of one start,
    // and a retry's entries come after them.
    QList<Call> filesSentTo(const QString& boardId) const
    {
        QList<Call> out;
        for (const Call& c : m_calls)
            if (c.kind == QLatin1String("file") && c.boardId == boardId)
                out.append(c);
        return out;
    }
    // Answers for one binder of the task; the page object carries the binder id by which the task
    // knows whose answer it is.
    static void pageUploaded(PZUploadTask* task, const QString& boardId)
    {
        task->onResourceUploaded(std::make_shared<CBoardPage>(boardId, 1));
    }
    static void pageFailed(PZUploadTask* task, const QString& boardId)
    {
        task->onResourceUploadFailed(std::make_shared<CBoardPage>(boardId, 1), 500, QStringLiteral("refused"));
    }
    // Returns the full path, or an empty string if the file cannot be opened. The bytes are
    // flushed when `f` is destroyed on return, so the caller finds a complete file.
    QString writeFile(const QString& name)
    {
        QFile f(m_files.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("some bytes of " + name.toUtf8());
        return f.fileName();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid() && m_files.isValid());
        // The tasks' work folders go below the private temporary folder.
        qputenv("TMPDIR", m_temp.path().toUtf8());
        // Proves that the queue runs with a core application alone. A change that needs widgets or
        // a screen would break this promise.
        QVERIFY(!qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    }

    void init()
    {
        // Each case starts with the temporary folder bare, as after a start-up.
        PZUnfinishedUploads::takeLeftovers(m_temp.path());
        m_calls.clear();
        m_cleanups = 0;
        m_manager = std::make_unique<PZUploadRequestManager>();
        // Every channel the manager asks for writes to the same log, and nothing goes to a
        // network.
        m_manager->setUploadChannelFactory([this](BoardDocumentUploadModelDelegate* d) -> std::unique_ptr<PZUploadChannel> {
            return std::make_unique<RecordingChannel>(d, &m_calls, &m_cleanups);
        });
    }

    // The manager and its tasks go before the next init() clears the log, so no task of one case
    // can write into the next.
    void cleanup() { m_manager.reset(); }

    void secondUploadWaitsForTheFirst()
    {
        QSignalSpy removed(m_manager.get(), &PZUploadRequestManager::taskRemoved);
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("B"))});
        QVERIFY(m_manager->isRunning());
        const QList<PZUploadTask*> tasks = uploads();
        QCOMPARE(tasks.size(), 2);
        // The first upload is sent within uploadImage() itself, while the second is only listed.
        QCOMPARE(pagesSent(), QStringList{QStringLiteral("A")});

        pageUploaded(tasks.at(0), QStringLiteral("A"));
        QTRY_COMPARE(pagesSent(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        // By the time B's page is sent, A's task has already left the list, so the head is never a
        // finished task here.
        QCOMPARE(uploads().size(), 1);
        QVERIFY(m_manager->isRunning());
        pageUploaded(uploads().first(), QStringLiteral("B"));
        QTRY_VERIFY(m_manager->taskArray().isEmpty());
        QVERIFY(!m_manager->isRunning());
        // One signal for each task that ended, and none twice.
        QCOMPARE(removed.size(), 2);
    }

    void waitingUploadCanBeCancelled()
    {
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("B"))});
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("C"))});
        PZUploadTask* head = uploads().at(0);
        PZUploadTask* waiting = uploads().at(1);
        // The middle one of three is taken, so that both the upload before it and the one behind
        // it can be checked.
        waiting->cancel();
        QTRY_COMPARE(uploads().size(), 2);
        QVERIFY(!uploads().contains(waiting));
        // The head goes on untouched and nothing else started.
        QCOMPARE(pagesSent(), QStringList{QStringLiteral("A")});
        QCOMPARE(uploads().first(), head);
        // An upload that never started has nothing at the service to clean up, and the head's
        // channel must not be closed in its place.
        QCOMPARE(m_cleanups, 0);

        pageUploaded(head, QStringLiteral("A"));
        // C follows A directly; B, cancelled while it waited, is never sent.
        QTRY_COMPARE(pagesSent(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    }

    void cancelledHeadStartsTheNext()
    {
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("B"))});
        uploads().at(0)->cancel();
        QTRY_COMPARE(pagesSent(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(uploads().size(), 1);
        // Cancelling an upload under way must close its channel. The check is for at least one
        // call, as the exact number is not part of the rule.
        QVERIFY(m_cleanups >= 1);
    }

    void failingBinderLetsTheOtherBindersGo()
    {
        // The binders of one upload are served one after another: B's page goes out only when A
        // has answered, whether with success or failure.
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A")), board(QStringLiteral("B"))});
        PZUploadTask* task = uploads().first();
        QSignalSpy failed(task, &PZBaseTask::failedChanged);
        // One binder failing: the other binder's request still goes.
        pageFailed(task, QStringLiteral("A"));
        QCOMPARE(pagesSent(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QVERIFY(!task->isFailed());
        QCOMPARE(failed.size(), 0);
        // The task fails once every binder has answered.
        pageUploaded(task, QStringLiteral("B"));
        QVERIFY(task->isFailed());
        // The state changes once for the whole task, not once for each binder that failed.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(task->title(), QStringLiteral("Upload failed..."));
    }

    void failedUploadHoldsTheQueueUntilTheUserActs_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("tried again") << true;
        QTest::newRow("cancelled") << false;
    }

    // Both rows share the path up to the failure and differ only in the user's answer. A failed
    // upload is neither dropped nor passed over: C, handed in after the failure, must wait until
    // that answer comes.
    void failedUploadHoldsTheQueueUntilTheUserActs()
    {
        QFETCH(bool, retry);
        QSignalSpy removed(m_manager.get(), &PZUploadRequestManager::taskRemoved);
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        PZUploadTask* task = uploads().first();
        pageFailed(task, QStringLiteral("A"));
        QVERIFY(task->isFailed());
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("C"))});
        // Whatever the manager has queued runs: the failed upload stays at the
        // head, and the later one waits behind it.
        for (int turn = 0; turn < 5; ++turn) {
            // Posted events are delivered first and then the rest of the loop runs. Several turns
            // are needed because one queued call may post another, and a wrong start of C could
            // come late.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(pagesSent(), QStringList{QStringLiteral("A")});
        QCOMPARE(removed.size(), 0);
        QCOMPARE(uploads().size(), 2);
        QCOMPARE(uploads().first(), task);
        // A failed upload still counts as under way, since it can be tried again. A failed
        // download does not, as failedDownloadIsNoLongerUnderWay() shows.
        QVERIFY(m_manager->isRunning());

        // The user's answer lets the queue go on.
        if (retry) {
            task->retry();
            QVERIFY(!task->isFailed());
            // The retry sends within the call and keeps its place at the head, so the log reads A,
            // A and C is still waiting.
            QCOMPARE(pagesSent(), (QStringList{QStringLiteral("A"), QStringLiteral("A")}));
            pageUploaded(task, QStringLiteral("A"));
        } else {
            task->cancel();
        }
        // Either answer ends the wait: the log becomes A, A, C after a retry and A, C after a
        // cancel.
        QTRY_COMPARE(pagesSent().last(), QStringLiteral("C"));
        QCOMPARE(uploads().size(), 1);
        // Only the address is compared, since the ended task may be gone by now. C's task was made
        // while the old one still lived, so the two addresses cannot be the same.
        QVERIFY(uploads().first() != task);
    }

    void failedDownloadIsNoLongerUnderWay()
    {
        // A loopback port nobody listens on.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The system picks a free port on listen(). It is read before close(), because a server
        // that no longer listens reports port 0.
        const quint16 port = server.serverPort();
        server.close();
        m_manager->downloadFileWithURLRequest(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/file.bin").arg(port))));
        QVERIFY(m_manager->isRunning());
        auto* download = qobject_cast<PZDownloadTask*>(m_manager->taskArray().last());
        QVERIFY(download);
        QTRY_VERIFY(download->isFailed());
        // Its window stays with the reason; quit has nothing under way to ask about.
        QCOMPARE(m_manager->taskArray().size(), 1);
        // The list still holds the failed download, so isRunning() cannot simply mean that the
        // list is not empty.
        QVERIFY(!m_manager->isRunning());
        // An upload handed in meanwhile is.
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        QVERIFY(m_manager->isRunning());
        pageUploaded(uploads().first(), QStringLiteral("A"));
        // The finished upload leaves and the failed download remains, which brings isRunning()
        // back to false with one task listed.
        QTRY_COMPARE(m_manager->taskArray().size(), 1);
        QVERIFY(!m_manager->isRunning());
        download->cancel();
        QTRY_VERIFY(m_manager->taskArray().isEmpty());
        QVERIFY(!m_manager->isRunning());
    }

    // Two files for two binders make four parts. Tags tie an answer to one start of one binder's
    // request; without that check, an old answer would be counted towards whichever request is now
    // open and could end it too early.
    void lateAnswerOfAFailedRequestIsNotCounted()
    {
        const QString one = writeFile(QStringLiteral("one.txt"));
        const QString two = writeFile(QStringLiteral("two.txt"));
        m_manager->uploadFiles({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)},
                               {board(QStringLiteral("A")), board(QStringLiteral("B"))});
        PZUploadTask* task = uploads().first();
        // The files go out after the event loop has turned, unlike a page, so this has to wait.
        QTRY_COMPARE(filesSentTo(QStringLiteral("A")).size(), 2);
        const QList<Call> toA = filesSentTo(QStringLiteral("A"));

        // One refused file ends A's whole request, and both of B's files are sent within the same
        // call, although A's second file has not answered yet.
        task->onUploadDocumentRequestFailed(500, QStringLiteral("refused"), toA.at(0).tag);
        QCOMPARE(filesSentTo(QStringLiteral("B")).size(), 2);
        const QList<Call> toB = filesSentTo(QStringLiteral("B"));
        // Taken after the failure, so that later changes can be measured whatever share the failed
        // request was given.
        const double before = task->progress();

        // A's second file answers after its request failed: B's request owns none of it.
        task->onUploadDocumentRequestProgressWithCompletedBytes(90, 100, toA.at(1).tag);
        task->onUploadDocumentRequestSuccessWithTag(toA.at(1).tag);
        QCOMPARE(task->progress(), before);
        task->onUploadDocumentRequestSuccessWithTag(toB.at(0).tag);
        QVERIFY(task->isRunning());
        QVERIFY(!task->isFailed());
        // One of two files for one of two binders is worth 1/2 x 1/2 = 0.25.
        QCOMPARE(task->progress(), before + 0.25);
        task->onUploadDocumentRequestSuccessWithTag(toB.at(1).tag);
        // B has everything, but A's failure was remembered and decides the end once the last
        // binder is through.
        QVERIFY(task->isFailed());

        // Tried again, A's request starts afresh: the first start's answers stay foreign.
        task->retry();
        // Two sends from the first start and two from the retry. Both files go again, not just the
        // one that was refused.
        QCOMPARE(filesSentTo(QStringLiteral("A")).size(), 4);
        task->onUploadDocumentRequestSuccessWithTag(toA.at(0).tag);
        task->onUploadDocumentRequestSuccessWithTag(toA.at(1).tag);
        QVERIFY(task->isRunning());
        // Drops the first start's two entries and leaves the tags of the retry, the only ones that
        // may finish it.
        const QList<Call> again = filesSentTo(QStringLiteral("A")).mid(2);
        task->onUploadDocumentRequestSuccessWithTag(again.at(0).tag);
        task->onUploadDocumentRequestSuccessWithTag(again.at(1).tag);
        // B is not answered again, yet the task ends: the retry covers only the binder that had
        // failed.
        QTRY_VERIFY(m_manager->taskArray().isEmpty());
        QVERIFY(!m_manager->isRunning());
    }

    void taskStateComesAsSignals()
    {
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A")), board(QStringLiteral("B"))});
        PZUploadTask* task = uploads().first();
        QSignalSpy progress(task, &PZBaseTask::progressChanged);
        QVERIFY(!task->isIndeterminate());
        QCOMPARE(task->title(), QStringLiteral("Upload Screen Shot..."));
        task->onResourceUploadProgress(std::make_shared<CBoardPage>(QStringLiteral("A"), 1), 50, 100);
        QCOMPARE(progress.size(), 1);
        // Half of the first of two binders: 50/100 x 1/2 = 0.25. When A is complete the total is
        // 1/2, and B's half is still open.
        QCOMPARE(progress.last().at(0).toDouble(), 0.25);
        pageUploaded(task, QStringLiteral("A"));
        QCOMPARE(progress.last().at(0).toDouble(), 0.5);
    }

    void cancelAllDropsEverything()
    {
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("B"))});
        PZUploadTask* head = uploads().first();
        // The head's end is under way when everything is cancelled.
        pageUploaded(head, QStringLiteral("A"));
        m_manager->cancelAllTask();
        // No event loop turn lies between the call and this check: the list must be empty when
        // cancelAllTask() returns.
        QVERIFY(m_manager->taskArray().isEmpty());
        QVERIFY(!m_manager->isRunning());
        QVERIFY(m_cleanups >= 1);

        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("C"))});
        // C starts at once, as after a fresh start, and B, which was waiting, has never been sent.
        QCOMPARE(pagesSent(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        // The end of the cancelled head, late, neither starts nor drops anything.
        QTest::qWait(50);
        // Had the old head's queued end been taken for C's, C would be gone from the list by now.
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(pagesSent().size(), 2);
        QVERIFY(m_manager->isRunning());
    }

    void anUnfinishedUploadIsToldAtTheNextStart_data()
    {
        QTest::addColumn<int>("end");  // 0 success, 1 the user's Cancel, 2 the run ends
        QTest::newRow("succeeded") << 0;
        QTest::newRow("cancelled") << 1;
        QTest::newRow("quit") << 2;
    }

    // The note beside the work folder is what outlasts a run. Success and the user's own Cancel
    // remove it, as there is nothing left to tell, while cancelAllTask() leaves it for the next
    // start. The work folder itself goes in all three cases.
    void anUnfinishedUploadIsToldAtTheNextStart()
    {
        QFETCH(int, end);
        const QString file = writeFile(QStringLiteral("report.pdf"));
        m_manager->uploadFiles({QUrl::fromLocalFile(file)}, {board(QStringLiteral("P"))});
        PZUploadTask* task = uploads().first();
        // Kept as a string, because the task may be deleted before the folder is looked for again.
        const QString work = task->workFolder();
        QVERIFY(work.startsWith(m_temp.path()));
        QTRY_COMPARE(filesSentTo(QStringLiteral("P")).size(), 1);
        QVERIFY(QFileInfo::exists(PZUnfinishedUploads::notePath(work)));
        // The mask 0x0077 covers the rights of group and others. None may be set, since the note
        // tells which file was sent to which binder.
        QCOMPARE(QFileInfo(PZUnfinishedUploads::notePath(work)).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!QDir(work).isEmpty());
        if (end == 0)
            task->onUploadDocumentRequestSuccessWithTag(filesSentTo(QStringLiteral("P")).first().tag);
        else if (end == 1)
            task->cancel();
        else
            m_manager->cancelAllTask();
        QTRY_VERIFY(m_manager->taskArray().isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(work));

        // Reads the notes and removes them in one step, so an upload is told once and not again at
        // each start.
        const QList<PZUnfinishedUploads::Upload> left = PZUnfinishedUploads::takeLeftovers(m_temp.path());
        QCOMPARE(left.size(), end == 2 ? 1 : 0);
        // QDir::System makes the listing include broken links, which would otherwise be left
        // unnoticed.
        QVERIFY(QDir(m_temp.path()).entryList({QStringLiteral("upload-*")}, QDir::AllEntries | QDir::System).isEmpty());
        if (end == 2)
            QCOMPARE(PZUnfinishedUploads::noticeText(left),
                     QStringLiteral("The upload of \u201Creport.pdf\u201D to \u201CBinder P\u201D did not finish. "
                                    "Choose Upload File... in the menu to send it again."));
    }

    // One folder holds every kind of leftover: a folder with a copy in it, a link in place of a
    // folder, a link inside a folder, a note that cannot be parsed, a good note without a folder,
    // and a file of another name.
    void leftoversGoWithoutFollowingLinks()
    {
        QTemporaryDir temp;
        QTemporaryDir outside;
        QVERIFY(temp.isValid() && outside.isValid());
        QFile precious(outside.filePath(QStringLiteral("precious.txt")));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("mine");
        precious.close();
        const QDir dir(temp.path());
        QVERIFY(dir.mkpath(QStringLiteral("upload-1/0")));
        QFile copy(dir.filePath(QStringLiteral("upload-1/0/copy.bin")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        // A folder by its name but a link in fact: the link itself has to be removed, not what
        // lies behind it.
        QVERIFY(QFile::link(outside.path(), dir.filePath(QStringLiteral("upload-2"))));
        QVERIFY(dir.mkpath(QStringLiteral("upload-3")));
        QVERIFY(QFile::link(outside.path(), dir.filePath(QStringLiteral("upload-3/inner"))));
        QFile garbled(dir.filePath(QStringLiteral("upload-4.json")));
        QVERIFY(garbled.open(QIODevice::WriteOnly));
        garbled.write("{not json");
        garbled.close();
        // A clip has no file of its own, so the file list is empty and the notice speaks of a
        // screen clip instead of a name.
        QVERIFY(PZUnfinishedUploads::write(dir.filePath(QStringLiteral("upload-5")),
                                           {PZUnfinishedUploads::Kind::Clip, {}, {QStringLiteral("Plans")}}));
        QFile other(dir.filePath(QStringLiteral("keep.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        const QList<PZUnfinishedUploads::Upload> left = PZUnfinishedUploads::takeLeftovers(temp.path());
        // Everything named upload- is gone, the unreadable note included, while a file of another
        // name in the same folder is not touched.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
        QVERIFY(QFileInfo::exists(precious.fileName()));
        // Only the good note is told. Folders without a note and the garbled note are cleared away
        // in silence.
        QCOMPARE(left.size(), 1);
        QCOMPARE(PZUnfinishedUploads::noticeText(left),
                 QStringLiteral("The upload of a screen clip to \u201CPlans\u201D did not finish. "
                                "Take the screen clip again with Capture Screen... to send it."));
    }

    void downloadDoesNotWaitAndAFailureStays()
    {
        // Keeps the upload line busy for the whole case, as its page is never answered. The
        // download must start all the same.
        m_manager->uploadImage(clip(), QString(), {board(QStringLiteral("A"))});
        // A loopback port nobody listens on.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close();
        m_manager->downloadFileWithURLRequest(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/file.bin?signature=secret").arg(port))));
        auto* download = qobject_cast<PZDownloadTask*>(m_manager->taskArray().last());
        QVERIFY(download);
        QTRY_VERIFY(download->isFailed());
        QCOMPARE(download->title(), QStringLiteral("Download failed..."));
        QVERIFY(!download->failureMessage().isEmpty());
        // The request's query can carry a signature that grants access, so the text shown to the
        // user must leave it out.
        QVERIFY(!download->failureMessage().contains(QStringLiteral("secret")));
        // It stays, saying why, until the user closes it.
        QTest::qWait(50);
        QCOMPARE(m_manager->taskArray().size(), 2);
        download->cancel();
        QTRY_COMPARE(m_manager->taskArray().size(), 1);
        // Closing the download neither starts an upload nor sends A's page again.
        QCOMPARE(pagesSent(), QStringList{QStringLiteral("A")});
    }
};

// Gives a QCoreApplication without a display, whose event loop the queued steps and the QTRY
// checks depend on.
QTEST_GUILESS_MAIN(tst_TransferQueue)
#include "tst_TransferQueue.moc"
