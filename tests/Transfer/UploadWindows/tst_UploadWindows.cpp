// The save-to-binder and Upload File windows driven through their widgets
// against ravelo-service as a process: a picture, a movie and chosen files
// reach the checked binder with their comment; refusals, the wait for the
// upload limit, a movie that cannot be previewed, saving a recording locally.
#include "Agent/PZAgentInformation.h"
#include "Capture/MediaPlayer/PZMediaPlayerView.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZChatInputView.h"
#include "Platform/UserDefaults.h"
#include "SDK/CachedSession.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/AlertAnswerer.h"
#include "Support/ClickBinder.h"
#include "Support/FileSizeLimit.h"
#include "Support/MadeMovie.h"
#include "Support/PrivateHome.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/SignedInFixture.h"
#include "Support/UploadsFixture.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZUploadFileWindowController.h"
#include "Transfer/PZUploadLocalWindowController.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZUploadRequestManager.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kPassword = QStringLiteral("correct horse 7");
// Typed as qint64 so that sizes built from it, such as 200 * kMiB, are computed in 64 bits.
constexpr qint64 kMiB = 1024 * 1024;

// Lower-case hex, the form the service uses in its page records, so the result can be compared as
// text with a page's "sha256" field.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened gives the same empty array as an empty file. Comparisons against it
// therefore use content known not to be empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held and reports a short write as failure. It makes no folders, so
// tests that write into a subfolder call mkpath() first.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The alert sheet on `window` showing `text`, if any.
PZAlertBlocks* alertOn(QWidget* window, const QString& text)
{
    if (!window)
        return nullptr;
    // The search goes through all levels below the window. Hidden alerts are passed over, so a
    // sheet that was dismissed but is still a child of the window does not match, and the tests
    // can wait for an alert to go away by its text.
    for (PZAlertBlocks* alert : window->findChildren<PZAlertBlocks*>())
        if (alert->isVisible() && alert->text() == text)
            return alert;
    return nullptr;
}
}  // namespace

// All tests share one service process, one signed-in account and the binders made in
// initTestCase(), and uploads pile up on the service for the whole run. A test therefore either
// counts uploads before and after, or uses a binder that no other test sends to. Most tests build
// their own manager and window, press the real buttons, wait for didHandOver, wait until the
// manager is idle and then ask the service what it stored. Asking earlier could miss an upload
// still under way.
class tst_UploadWindows : public QObject, protected UploadsFixture {
    Q_OBJECT

private:
    // Shared by all tests, so each one uses its own file names or subfolder here.
    QTemporaryDir m_files;
    PrivateHome m_home;
    // Paths passed to the revealer installed in initTestCase(). A test that reads the list clears
    // it first.
    QStringList m_revealed;
    // Binder name to the id the service gave it, filled by createBoard() and read by uploadsTo().
    QHash<QString, QString> m_ids;

    // Asks the service for its uploads and keeps those whose board id belongs to the named binder,
    // in the service's order. The name must have gone through createBoard() first, since the id
    // comes from m_ids.
    QList<QJsonObject> uploadsTo(const QString& name)
    {
        QList<QJsonObject> out;
        for (const QJsonValue& v : uploads())
            if (v.toObject().value(QStringLiteral("board_id")).toString() == m_ids.value(name))
                out.append(v.toObject());
        return out;
    }
    // The return value tells whether the service gave an id. Callers verify it, because with an
    // empty id uploadsTo() could not find the binder's pages.
    bool createBoard(const QString& name)
    {
        const QString id = createBinder(name);
        m_ids.insert(name, id);
        return !id.isEmpty();
    }
    // Gets a path from the service over a connection of its own, apart from the SDK session. With
    // signedIn the token is read from the session the SDK keeps in its data folder. No kept
    // session, no answer within 30 s and an error reply all give an empty array, so callers
    // compare with real content or check that a picture decodes.
    QByteArray fetch(const QString& path, bool signedIn)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_service->baseURL() + path));
        if (signedIn) {
            const std::optional<CachedSession> kept = CachedSession::read(m_sdkData.path());
            if (!kept)
                return {};
            request.setRawHeader("Authorization", "Bearer " + kept->token.toUtf8());
        }
        QNetworkReply* reply = network.get(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000))
            return {};
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }
    // Waits up to 60 s until the task list is empty and nothing runs. Both are asked for, so the
    // service is not queried while the manager still has work in hand.
    static bool managerIdle(PZUploadRequestManager& manager)
    {
        return QTest::qWaitFor([&] { return manager.taskArray().isEmpty() && !manager.isRunning(); }, 60000);
    }
    // Read from the picker's own selection, not from the widgets, so it shows what a Save would
    // use.
    static QStringList checkedNames(PZTopicSelectionViewController* picker)
    {
        QStringList names;
        for (const CUserBoardPtr& b : picker->selectedBoard())
            names.append(b->getBoardName());
        return names;
    }
    // Picks `names` in `folder` in the chooser and confirms it.
    static void choose(QFileDialog* panel, const QString& folder, const QStringList& names)
    {
        panel->setDirectory(folder);
        QStringList quoted;
        for (const QString& n : names)
            quoted.append(QLatin1Char('"') + n + QLatin1Char('"'));
        // This is the object name of the name field inside Qt's own file dialog. The tests type
        // into that field instead of clicking in the file list.
        auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // Several files are entered the way Qt's dialog expects them: each name in quotes with a
        // space between, as in "notes.txt" "data.bin". A single name goes in bare.
        edit->setText(names.size() == 1 ? names.first() : quoted.join(QLatin1Char(' ')));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own accept() still runs and reads the typed names.
        static_cast<QDialog*>(panel)->accept();
    }

private slots:
    // The order matters: the account needs the running service, and the upload cap and the binders
    // need the account's id. The cap of 200 MiB leaves room for the largest upload in these tests,
    // 3 MiB, so refusals come from the windows' own limit and not from the service.
    void initTestCase()
    {
        QVERIFY(m_files.isValid() && m_home.isValid());
        QVERIFY(startService());
        m_userId = createAccount(QStringLiteral("saver@example.test"), kPassword, QStringLiteral("Sa"), QStringLiteral("Ver"));
        QVERIFY(!m_userId.isEmpty());
        QVERIFY(setUploadCap(m_userId, 200 * kMiB));
        for (const char* name : {"Pictures", "Movies", "Files", "Elsewhere"})
            QVERIFY(createBoard(QString::fromLatin1(name)));

        QVERIFY(signIn(QStringLiteral("saver@example.test"), kPassword, 10000));
        // Records the path instead of opening a file manager on the desktop, which lets a test
        // check what would have been shown.
        PZRevealInFolder::setRevealer([this](const QString& path) { m_revealed.append(path); });
    }

    void cleanupTestCase()
    {
        // The revealer holds a pointer to this object, so it is taken out before the object goes.
        PZRevealInFolder::setRevealer({});
        endSession();
    }

    // Walks the whole path of a clip: preview page, comment, binder page, back and forth, Save,
    // slide, upload, and then the same window reused for a second clip.
    void pictureGoesIntoTheCheckedBinder()
    {
        // A plain colour and a known size make the stored file checkable by its dimensions and a
        // single pixel.
        QImage clip(320, 200, QImage::Format_RGB32);
        clip.fill(QColor(200, 40, 30));
        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadFileWindowController c(clip);
        c.setUploadRequestManager(&manager);
        c.show();
        QWidget* w = c.window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Save to Binder"));
        QCOMPARE(c.currentView(), c.previewView());
        QCOMPARE(c.actionButton()->text(), QStringLiteral("Continue"));
        QVERIFY(!c.topicNewButton()->isVisible());
        QVERIFY(!c.previousButton()->isEnabled());
        QVERIFY(!c.imageView()->pixmap().isNull());

        // The comment field grows to two lines and no further.
        QTest::keyClicks(c.commentInputView(), QStringLiteral("Red square"));
        // The expected heights are 17 for one line and 32 for two. Return and a second line move
        // it from 17 to 32, and three further lines leave it at 32.
        QCOMPARE(c.commentScrollViewHeight(), 17);
        QTest::keyClick(c.commentInputView(), Qt::Key_Return);
        QTest::keyClicks(c.commentInputView(), QStringLiteral("for the team"));
        QCOMPARE(c.commentScrollViewHeight(), 32);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(c.commentInputView(), Qt::Key_Return);
            QTest::keyClicks(c.commentInputView(), QStringLiteral("more"));
        }
        QCOMPARE(c.commentScrollViewHeight(), 32);
        // Typing over the full selection replaces all five lines with one, so the height must fall
        // back to 17. The tags in the new text show later that the service gets the comment as
        // typed.
        c.commentInputView()->selectAll();
        QTest::keyClicks(c.commentInputView(), QStringLiteral("Red square, see <b>this</b>"));
        QCOMPARE(c.commentScrollViewHeight(), 17);

        // One button serves both pages: on the preview it is "Continue" and leads to the binder
        // list, there it becomes "Save". Its text is checked before each use because the next
        // click depends on it.
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QCOMPARE(c.currentView(), c.topicListView());
        QCOMPARE(c.actionButton()->text(), QStringLiteral("Save"));
        QVERIFY(c.topicNewButton()->isVisible());
        QVERIFY(c.previousButton()->isEnabled());
        QVERIFY(clickBinder(c.topicSelectionViewController(), QStringLiteral("Pictures")));
        QCOMPARE(checkedNames(c.topicSelectionViewController()), QStringList{QStringLiteral("Pictures")});
        // Back and forth keeps the check mark.
        QTest::mouseClick(c.previousButton(), Qt::LeftButton);
        QCOMPARE(c.currentView(), c.previewView());
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QCOMPARE(checkedNames(c.topicSelectionViewController()), QStringList{QStringLiteral("Pictures")});

        // The spy counts signals from here on, so it has to exist before Save is pressed. The same
        // goes for the top edge read on the next line, which must be the position before the
        // slide.
        QSignalSpy handed(&c, &PZUploadFileWindowController::didHandOver);
        const int topBefore = w->frameGeometry().top();
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QVERIFY(c.isSlidingAway());
        // A second press during the slide sends nothing more.
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        // The manager has no task while the window is still sliding; the work is handed over at
        // the end, with didHandOver. The single signal and the single stored page further down
        // show that two presses made one upload.
        QVERIFY(manager.taskArray().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(w->frameGeometry().top() < topBefore, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
        QVERIFY(!w->isVisible());
        // The window is hidden and also parked wholly above the screen. The second use below has
        // to undo both.
        QVERIFY(w->frameGeometry().bottom() < QGuiApplication::primaryScreen()->geometry().top());
        QVERIFY(managerIdle(manager));

        const QList<QJsonObject> stored = uploadsTo(QStringLiteral("Pictures"));
        QCOMPARE(stored.size(), 1);
        const QJsonObject page = stored.first();
        QCOMPARE(page.value(QStringLiteral("kind")).toString(), QStringLiteral("image"));
        QCOMPARE(page.value(QStringLiteral("comment")).toString(), QStringLiteral("Red square, see <b>this</b>"));
        QCOMPARE(page.value(QStringLiteral("width")).toInt(), 320);
        QCOMPARE(page.value(QStringLiteral("height")).toInt(), 200);
        // The file is fetched with the session's token, under the hash the service reports. The
        // exact colour at (5, 5) and the size must survive the trip. The thumbnail below is
        // fetched from another path without a token.
        const QImage file = QImage::fromData(fetch(QStringLiteral("/files/") + page.value(QStringLiteral("sha256")).toString(), true));
        QCOMPARE(file.size(), QSize(320, 200));
        QCOMPARE(file.pixelColor(5, 5), QColor(200, 40, 30));
        const QString thumb = page.value(QStringLiteral("thumbnail_sha256")).toString();
        QVERIFY(!thumb.isEmpty());
        QVERIFY(!QImage::fromData(fetch(QStringLiteral("/pictures/") + thumb, false)).isNull());
        // A binder that was offered but not checked gets nothing.
        QVERIFY(uploadsTo(QStringLiteral("Elsewhere")).isEmpty());

        // The next clip starts clean and comes back on the screen.
        QImage next(100, 100, QImage::Format_RGB32);
        next.fill(Qt::green);
        // Reuses the controller as it is, so page, comment and check marks left by the first clip
        // would show here.
        c.setUploadImage(next);
        c.show();
        QVERIFY(w->isVisible());
        QVERIFY(w->frameGeometry().intersects(QGuiApplication::primaryScreen()->geometry()));
        QCOMPARE(c.currentView(), c.previewView());
        QVERIFY(c.commentInputView()->toPlainText().isEmpty());
        QVERIFY(c.topicSelectionViewController()->selectedBoard().isEmpty());
        w->close();
    }

    // Only binders the user may write to are offered: invitations, meets and
    // binders the user may only view are not.
    void pickerListsOnlyWritableBinders()
    {
        // A second account is needed because the signed-in user may write to the binders made in
        // initTestCase(). The host owns the binders here and gives the user different kinds of
        // access to them.
        QJsonObject account;
        account.insert(QStringLiteral("email"), QStringLiteral("host@example.test"));
        account.insert(QStringLiteral("password"), kPassword);
        account.insert(QStringLiteral("first_name"), QStringLiteral("Ho"));
        account.insert(QStringLiteral("last_name"), QStringLiteral("St"));
        const QString host = m_driver.result(QStringLiteral("driver.createAccount"), account).value(QStringLiteral("user_id")).toString();
        QVERIFY(!host.isEmpty());
        // Makes a binder owned by the host. The owner and name are inserted after the extra
        // arguments, so they win over equal keys in extra. An empty id means the service refused.
        const auto hostBoard = [&](const QString& name, const QJsonObject& extra) {
            QJsonObject args = extra;
            args.insert(QStringLiteral("user_id"), host);
            args.insert(QStringLiteral("name"), name);
            return m_driver.result(QStringLiteral("driver.createBoard"), args).value(QStringLiteral("board_id")).toString();
        };
        // Adds the signed-in user to a host's binder with the given access type. The default of -1
        // makes an answer without a code count as failure, not as the 0 of success.
        const auto addAs = [&](const QString& board, int access) {
            QJsonObject args;
            args.insert(QStringLiteral("board_id"), board);
            args.insert(QStringLiteral("user_id"), host);
            args.insert(QStringLiteral("member_id"), m_userId);
            args.insert(QStringLiteral("access_type"), access);
            return m_driver.call(QStringLiteral("driver.addMember"), args).value(QStringLiteral("code")).toInt(-1) == 0;
        };
        const QString viewer = hostBoard(QStringLiteral("Look only"), {});
        const QString editor = hostBoard(QStringLiteral("Shared edits"), {});
        QVERIFY(!viewer.isEmpty() && !editor.isEmpty());
        // Access type 100 must keep "Look only" out of the picker, and 200 must let "Shared edits"
        // in.
        QVERIFY(addAs(viewer, 100));
        QVERIFY(addAs(editor, 200));
        QVERIFY(!hostBoard(QStringLiteral("Asked to join"), {{QStringLiteral("invited_ids"), QJsonArray{m_userId}}}).isEmpty());
        QJsonObject meet;
        meet.insert(QStringLiteral("user_id"), host);
        meet.insert(QStringLiteral("name"), QStringLiteral("Standing meet"));
        meet.insert(QStringLiteral("member_ids"), QJsonArray{m_userId});
        QVERIFY(!m_driver.result(QStringLiteral("driver.startMeet"), meet).value(QStringLiteral("board_id")).toString().isEmpty());

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        QImage clip(40, 40, QImage::Format_RGB32);
        clip.fill(Qt::gray);
        PZUploadFileWindowController c(clip);
        c.setUploadRequestManager(&manager);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QCOMPARE(c.currentView(), c.topicListView());
        PZTopicSelectionViewController* picker = c.topicSelectionViewController();
        // Rows without a binder of their own are skipped, since they have no name to compare.
        const auto listed = [picker] {
            QStringList names;
            for (const PZBoardEntityPtr& row : picker->contentArray())
                if (row->userBoard)
                    names.append(row->userBoard->getBoardName());
            return names;
        };
        // The binder the user may edit arrives; the others never show.
        QTRY_VERIFY_WITH_TIMEOUT(listed().contains(QStringLiteral("Shared edits")), 15000);
        // The list is copied once after the wait, so all checks look at the same state and a
        // failure prints the very names that were tested. Waiting first matters: on a list not yet
        // filled, the checks for absent names would pass without proving anything.
        const QStringList names = listed();
        QVERIFY2(names.contains(QStringLiteral("Pictures")), qPrintable(names.join(u',')));
        for (const char* hidden : {"Look only", "Asked to join", "Standing meet"})
            QVERIFY2(!names.contains(QString::fromLatin1(hidden)), qPrintable(names.join(u',')));
        c.window()->close();
    }

    void saveWithoutBinderAsksForOne()
    {
        QImage clip(50, 50, QImage::Format_RGB32);
        clip.fill(Qt::blue);
        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadFileWindowController c(clip);
        c.setUploadRequestManager(&manager);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        const qsizetype before = uploads().size();
        // The first press goes from the preview to the binder list, the second is Save with no
        // binder checked.
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        PZAlertBlocks* alert = nullptr;
        // The assignment sits in its own parentheses inside the macro: each retry looks the alert
        // up again, and the pointer found last is kept for the lines below.
        QTRY_VERIFY((alert = alertOn(c.window(), QStringLiteral("Please select a topic you want to save!"))));
        QCOMPARE(alert->buttonWithCode(1000)->text(), QStringLiteral("Ok"));
        // Button codes start at 1000, so the absence of 1001 means the alert offers "Ok" and no
        // second choice.
        QVERIFY(!alert->buttonWithCode(1001));
        alert->buttonWithCode(1000)->click();
        QTRY_VERIFY(!alertOn(c.window(), QStringLiteral("Please select a topic you want to save!")));
        QVERIFY(!c.isSlidingAway());
        QCOMPARE(c.currentView(), c.topicListView());
        QVERIFY(c.window()->isVisible());
        // Gives an upload started by mistake time to show up before the manager and the service
        // are checked.
        QTest::qWait(300);
        QVERIFY(manager.taskArray().isEmpty());
        QCOMPARE(uploads().size(), before);
        // "Cancel" drops the clip and closes the window.
        QTest::mouseClick(c.cancleButton(), Qt::LeftButton);
        QVERIFY(!c.window()->isVisible());
        QVERIFY(c.uploadImage().isNull());
        QVERIFY(c.imageView()->pixmap().isNull());
        QCOMPARE(c.currentView(), c.previewView());
    }

    // The media length goes out in whole seconds, so 12.9 becomes 12. A movie cut in half has no
    // readable length and is sent with 0, but it is still sent.
    void movieGoesIntoTheCheckedBinder_data()
    {
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<qint64>("mediaLength");
        QTest::newRow("12.9 s movie") << false << QStringLiteral("12.9") << qint64(12);
        QTest::newRow("truncated movie") << true << QStringLiteral("3.6") << qint64(0);
    }
    void movieGoesIntoTheCheckedBinder()
    {
        QFETCH(bool, truncated);
        QFETCH(QString, seconds);
        QFETCH(qint64, mediaLength);
        const QString movie = m_files.filePath(truncated ? QStringLiteral("cut.mov") : QStringLiteral("whole.mov"));
        QVERIFY(makeMovie(movie, seconds));
        // The file is cut before the window is made, so the window meets a broken movie from the
        // start.
        if (truncated) {
            const QByteArray bytes = readAll(movie);
            QVERIFY(writeBytes(movie, bytes.left(bytes.size() / 2)));
        }
        // Read again after the cut, because the hash and the bytes compared below must be those of
        // the file actually sent.
        const QByteArray bytes = readAll(movie);
        // Both rows send to "Movies", so the second row finds the first one's page already there.
        // The test expects one page more than before and looks at the last.
        const qsizetype before = uploadsTo(QStringLiteral("Movies")).size();

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadFileWindowController c(movie, false);
        c.setUploadRequestManager(&manager);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        PZMediaPlayerView* player = c.mediaPlayerView();
        QVERIFY(player);
        QVERIFY(player->isVisible());
        QVERIFY(!c.imageView()->isVisible());
        // For the cut movie this waits until the label appears. For the whole one the label may be
        // hidden simply because loading has not finished, which is why the branch below also waits
        // for isPlayable().
        QTRY_COMPARE_WITH_TIMEOUT(player->unplayableLabel()->isVisible(), truncated, 15000);
        if (truncated)
            QCOMPARE(player->unplayableLabel()->text(), QStringLiteral("Preview unavailable"));
        else
            QTRY_VERIFY_WITH_TIMEOUT(player->isPlayable(), 15000);
        QCOMPARE(c.actionButton()->text(), QStringLiteral("Continue"));

        // The cut movie goes without a comment, which also covers an upload whose comment field
        // was never touched.
        const QString comment = truncated ? QString() : QStringLiteral("Recording of the demo");
        QTest::keyClicks(c.commentInputView(), comment);
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QCOMPARE(c.currentView(), c.topicListView());
        QVERIFY(clickBinder(c.topicSelectionViewController(), QStringLiteral("Movies")));
        QSignalSpy handed(&c, &PZUploadFileWindowController::didHandOver);
        // A QPointer turns null when its object is destroyed, so the check after the hand-over can
        // see the view go without using a dead pointer.
        const QPointer<PZMediaPlayerView> preview(player);
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
        // The preview goes with the movie handed over: its decoders and
        // threads are not kept while the window waits for the next one.
        QTRY_VERIFY(!preview);
        QVERIFY(!c.mediaPlayerView());
        QVERIFY(managerIdle(manager));

        const QList<QJsonObject> stored = uploadsTo(QStringLiteral("Movies"));
        QCOMPARE(stored.size(), before + 1);
        const QJsonObject page = stored.last();
        QCOMPARE(page.value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
        QCOMPARE(page.value(QStringLiteral("comment")).toString(), comment);
        QCOMPARE(page.value(QStringLiteral("media_length")).toInteger(), mediaLength);
        // The stored hash equals that of the file on disk, so the movie is sent unchanged, even
        // the cut one. The next line fetches the bytes themselves to confirm it.
        QCOMPARE(page.value(QStringLiteral("sha256")).toString(), sha256Of(bytes));
        QCOMPARE(fetch(QStringLiteral("/files/") + page.value(QStringLiteral("sha256")).toString(), true), bytes);
        if (!truncated) {
            // The first frame's size goes with the movie.
            QCOMPARE(page.value(QStringLiteral("width")).toInt(), 160);
            QCOMPARE(page.value(QStringLiteral("height")).toInt(), 120);
        }
        // The movie stays where the recorder wrote it.
        QVERIFY(QFileInfo::exists(movie));
    }

    // A recording that reached the limit is offered for saving on this machine instead of for a
    // binder. The test covers the save, a second try that is cancelled, and the return to normal
    // use of the same window.
    void recordingAtTheLimitIsSavedLocally()
    {
        const QString movie = m_files.filePath(QStringLiteral("limit.mov"));
        QVERIFY(makeMovie(movie, QStringLiteral("2")));
        const QByteArray bytes = readAll(movie);
        const qsizetype before = uploads().size();
        m_revealed.clear();

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        // With true as the second argument the button reads "Save To Local" and opens a save
        // dialog; with false it leads to the binder list.
        PZUploadFileWindowController c(movie, true);
        c.setUploadRequestManager(&manager);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        QCOMPARE(c.actionButton()->text(), QStringLiteral("Save To Local"));
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QPointer<QFileDialog> panel = c.savePanel();
        QVERIFY(panel);
        QCOMPARE(panel->acceptMode(), QFileDialog::AcceptSave);
        // The suggested name is compared letter for letter, so a change to it has to be made here
        // too.
        QCOMPARE(panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("untitle.mov"));
        // An existing file there is replaced.
        const QString target = m_files.filePath(QStringLiteral("kept.mov"));
        QVERIFY(writeBytes(target, "older file"));
        panel->setDirectory(m_files.path());
        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("kept.mov"));
        // Qt's dialog asks in a modal box before it replaces an existing file, and accept() does
        // not return until that is answered. The object that answers Yes must therefore be in
        // place beforehand.
        AlertAnswerer overwrite(QMessageBox::Yes);
        static_cast<QDialog*>(panel)->accept();
        QTRY_VERIFY(!panel);
        QCOMPARE(readAll(target), bytes);
        // One path was revealed, the copy's, and only after the dialog closed. The next line shows
        // that the recording itself is copied and not moved.
        QCOMPARE(m_revealed, QStringList{target});
        QCOMPARE(readAll(movie), bytes);
        // The window stays on the preview page; the binder page is never reached.
        QVERIFY(c.window()->isVisible());
        QCOMPARE(c.currentView(), c.previewView());
        // A second press opens a new save dialog, not the binder list. Rejecting it saves nothing,
        // so the list of revealed paths stays at one entry.
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QCOMPARE(c.currentView(), c.previewView());
        QTRY_VERIFY(c.savePanel());
        c.savePanel()->reject();
        QTRY_VERIFY(!c.savePanel());
        QCOMPARE(m_revealed.size(), 1);

        // The next recording below the limit goes to the binder page again.
        c.setSaveToLocal(false);
        // The mode is switched off before the new movie is set and the window shown, and the
        // button must then read "Continue" again. The file is still there because saving left it
        // in place.
        c.setUploadvideoFile(movie);
        c.show();
        QCOMPARE(c.actionButton()->text(), QStringLiteral("Continue"));
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QCOMPARE(c.currentView(), c.topicListView());
        c.window()->close();
        QVERIFY(manager.taskArray().isEmpty());
        // Neither the local save nor the visit to the binder page may have sent anything.
        QCOMPARE(uploads().size(), before);
    }

    // The copy fails: the file the user had at the chosen place stays as it
    // was, nothing is left beside it, and the window says so.
    void aFailedSaveToLocalKeepsWhatWasThere_data()
    {
        // "why" picks the way the copy is made to fail and is part of the movie's file name, so
        // the rows do not share a movie.
        QTest::addColumn<QString>("why");
        // How the alert names the cause.
        QTest::addColumn<QString>("told");
        QTest::newRow("the disk is full") << "full"
                                          << "The disk is full. What was there before is kept.";
        // When the movie is missing, the row asks only for the sentence about the old file, not
        // for a particular cause.
        QTest::newRow("the movie is gone") << "gone"
                                           << "What was there before is kept.";
    }
    void aFailedSaveToLocalKeepsWhatWasThere()
    {
        QFETCH(QString, why);
        QFETCH(QString, told);
        const QString movie = m_files.filePath(QStringLiteral("unsaved %1.mov").arg(why));
        QVERIFY(makeMovie(movie, QStringLiteral("1")));
        // A fresh folder that holds nothing but the target, so the listing further down can show
        // that no partial or temporary file stayed behind.
        QTemporaryDir chosen;
        const QString target = chosen.filePath(QStringLiteral("kept.mov"));
        QVERIFY(writeBytes(target, "older file"));
        m_revealed.clear();

        // No manager is set, since saving to the local disk does not go through one.
        PZUploadFileWindowController c(movie, true);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        QTest::mouseClick(c.actionButton(), Qt::LeftButton);
        QPointer<QFileDialog> panel = c.savePanel();
        QVERIFY(panel);
        if (why == QLatin1String("gone")) {
            // Removed only now, with the window shown and the dialog open, so the failure comes
            // from the copy and not from opening the window.
            QVERIFY(QFile::remove(movie));
            // The signal is sent by hand instead of accepting the dialog. This skips Qt's question
            // about replacing the file and goes straight to the window's own handling of the
            // chosen path.
            emit panel->fileSelected(target);
        } else {
            // The limit of 1024 bytes lives in this block, around the one signal that starts the
            // copy. isSet() is checked first, because without the limit the copy would succeed and
            // the row would test nothing.
            const FileSizeLimit full(1024);
            QVERIFY(full.isSet());
            emit panel->fileSelected(target);
        }
        // Sending the signal by hand does not close the dialog, so it is closed here.
        panel->close();
        QTRY_VERIFY(!c.savePanel());

        QCOMPARE(readAll(target), QByteArray("older file"));
        // Hidden entries are listed too, because a temporary file may well have a name that hides
        // it.
        QCOMPARE(QDir(chosen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kept.mov")});
        QVERIFY(m_revealed.isEmpty());
        PZAlertBlocks* alert = nullptr;
        QTRY_VERIFY((alert = alertOn(c.window(), QStringLiteral("The file could not be saved as \u201Ckept.mov\u201D."))));
        QVERIFY2(alert->informativeText().contains(told), qPrintable(alert->informativeText()));
        alert->buttonWithCode(PZAlertBlocks::kFirstButtonReturn)->click();
        // Still on the preview page: the user may choose another place.
        QVERIFY(c.window()->isVisible());
        QCOMPARE(c.currentView(), c.previewView());
    }

    // Cancel on a recording that may go to a binder deletes the file from disk, unlike a
    // hand-over, which leaves it. The file is checked right after the click, so the deletion must
    // happen within the click itself.
    void cancelDeletesTheRecording()
    {
        const QString movie = m_files.filePath(QStringLiteral("dropped.mov"));
        QVERIFY(makeMovie(movie, QStringLiteral("1")));
        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadFileWindowController c(movie, false);
        c.setUploadRequestManager(&manager);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        const QPointer<PZMediaPlayerView> preview(c.mediaPlayerView());
        QVERIFY(preview);
        QTest::keyClicks(c.commentInputView(), QStringLiteral("never mind"));
        QTest::mouseClick(c.cancleButton(), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(movie));
        QVERIFY(c.uploadvideoFile().isEmpty());
        QVERIFY(c.commentInputView()->toPlainText().isEmpty());
        QTRY_VERIFY(!c.window()->isVisible());
        QVERIFY(manager.taskArray().isEmpty());
        // Nor is a preview kept for a movie let go.
        QTRY_VERIFY(!preview);
    }

    // Follows Upload File from the chooser to the stored pages, then opens the same window a
    // second time to check what is reset and what is remembered.
    void chosenFilesGoIntoTheCheckedBinder()
    {
        PZAgentInformation store(UserDefaults::standardUserDefaults());
        // The cap is known and far above the 3 MiB file, so the choice is accepted without a wait
        // or a refusal.
        store.setUserCap(100 * kMiB);
        const QString folder = m_files.filePath(QStringLiteral("chosen"));
        QDir().mkpath(folder);
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("notes.txt")), "meeting notes"));
        QByteArray data(3 * kMiB, 'd');
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("data.bin")), data));

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadLocalWindowController c;
        c.setUploadRequestManager(&manager);
        c.setAgentInformation(&store);
        // Bringing the window to the front must not open it; uploadFile() does that and shows the
        // chooser as well.
        c.showUploadWindowToFront();
        QVERIFY(!c.window()->isVisible());
        c.uploadFile();
        QWidget* w = c.window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Upload File"));
        QCOMPARE(c.saveButton()->text(), QStringLiteral("Save"));
        QCOMPARE(c.cancleButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(c.topicNewButton()->text(), QStringLiteral("Create a new binder"));
        QPointer<QFileDialog> panel = c.openPanel();
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), QStringLiteral("Choose a file"));
        QCOMPARE(panel->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(panel->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
        // The first chooser of the run opens in the home folder, not where the program was started.
        QVERIFY(QDir::home().canonicalPath() != QDir::current().canonicalPath());
        // The comparison proves something only because the working folder was just shown to differ
        // from the home folder. Canonical paths are used so that a symbolic link on the way does
        // not make equal folders look different.
        QCOMPARE(panel->directory().canonicalPath(), QDir::home().canonicalPath());
        QVERIFY(c.chosenFilesLabel()->text().isEmpty());
        choose(panel, folder, {QStringLiteral("notes.txt"), QStringLiteral("data.bin")});
        QTRY_VERIFY(!panel);
        QCOMPARE(c.filesArray().size(), 2);
        QVERIFY(w->isVisible());
        // The window names what was chosen.
        QVERIFY(c.chosenFilesLabel()->isVisible());
        QCOMPARE(c.chosenFilesLabel()->text(), QStringLiteral("2 files: notes.txt, data.bin"));

        QVERIFY(clickBinder(c.topicSelectionViewController(), QStringLiteral("Files")));
        QSignalSpy handed(&c, &PZUploadLocalWindowController::didHandOver);
        QTest::mouseClick(c.saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
        QVERIFY(!w->isVisible());
        QVERIFY(managerIdle(manager));
        // Keyed by name because the test does not rely on the order in which the two files arrive.
        // A map size of 2 rules out any further name; no other test here sends to "Files".
        QMap<QString, QString> byName;
        for (const QJsonObject& o : uploadsTo(QStringLiteral("Files")))
            byName.insert(o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("sha256")).toString());
        QCOMPARE(byName.value(QStringLiteral("notes.txt")), sha256Of("meeting notes"));
        QCOMPARE(byName.value(QStringLiteral("data.bin")), sha256Of(data));
        QCOMPARE(byName.size(), 2);

        // Brought forward only while it is open; every use starts with a clean picker.
        c.showUploadWindowToFront();
        QVERIFY(!w->isVisible());
        // The window object is reused: its binder choice and file label must be cleared, while the
        // last folder must be kept.
        c.uploadFile();
        QVERIFY(c.topicSelectionViewController()->selectedBoard().isEmpty());
        QTRY_VERIFY(c.openPanel());
        // The next chooser opens where the last files were chosen, with nothing named yet.
        QCOMPARE(c.openPanel()->directory().canonicalPath(), QDir(folder).canonicalPath());
        QVERIFY(c.chosenFilesLabel()->text().isEmpty());
        // A cancelled chooser closes the window.
        c.openPanel()->reject();
        QTRY_VERIFY(!w->isVisible());
    }

    // One file over the limit refuses the whole choice, even though the files before and after it
    // are small: filesArray() stays empty. The big one is 3 MiB + 1 byte, and the message still
    // says 3 mb because the limit, not the file, is named.
    void fileAboveTheLimitIsRefused()
    {
        const QString folder = m_files.filePath(QStringLiteral("refused"));
        QDir().mkpath(folder);
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("a.txt")), "small"));
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("b.bin")), QByteArray(3 * kMiB + 1, 'b')));
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("c.txt")), "small too"));
        const qsizetype before = uploads().size();

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadLocalWindowController c;
        c.setUploadRequestManager(&manager);
        // A fixed source takes the place of the stored cap, so the limit is exactly 3 MiB whatever
        // another test left in the user defaults.
        c.setUserCapSource([] { return quint64(3 * kMiB); });
        c.uploadFile();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        QVERIFY(c.openPanel());
        choose(c.openPanel(), folder, {QStringLiteral("a.txt"), QStringLiteral("b.bin"), QStringLiteral("c.txt")});
        const QString message = QStringLiteral("You have exceeded the limit on file size, maxsize is 3 mb");
        PZAlertBlocks* alert = nullptr;
        QTRY_VERIFY((alert = alertOn(c.window(), message)));
        QCOMPARE(alert->icon(), QMessageBox::Information);
        QCOMPARE(alert->buttonWithCode(1000)->text(), QStringLiteral("Ok"));
        QVERIFY(c.filesArray().isEmpty());
        alert->buttonWithCode(1000)->click();
        // The chooser comes back; a file exactly at the limit now passes.
        QTRY_VERIFY(c.openPanel());
        // The same file is rewritten one byte shorter, exactly 3 MiB, to show that the limit
        // itself is allowed.
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("b.bin")), QByteArray(3 * kMiB, 'b')));
        choose(c.openPanel(), folder, {QStringLiteral("b.bin")});
        QTRY_COMPARE(c.filesArray().size(), 1);
        QVERIFY(!alertOn(c.window(), message));

        // Save with no binder checked asks for one and sends nothing.
        QTest::mouseClick(c.saveButton(), Qt::LeftButton);
        QTRY_VERIFY((alert = alertOn(c.window(), QStringLiteral("Please select a topic you want to save!"))));
        alert->buttonWithCode(1000)->click();
        QVERIFY(c.window()->isVisible());
        QTest::mouseClick(c.cancleButton(), Qt::LeftButton);
        QVERIFY(!c.window()->isVisible());
        QTest::qWait(300);
        QVERIFY(manager.taskArray().isEmpty());
        QCOMPARE(uploads().size(), before);
    }

    // Covers both ends of the wait: the limit arrives and is applied to the files already chosen,
    // or the window is closed first and the choice is forgotten.
    void limitNotKnownYetIsWaitedFor()
    {
        const QString folder = m_files.filePath(QStringLiteral("waiting"));
        QDir().mkpath(folder);
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("two.bin")), QByteArray(2 * kMiB, 'w')));
        PZAgentInformation information(UserDefaults::standardUserDefaults());
        PZAgentInformation* store = &information;
        // A cap of 0 means the account's limit has not arrived yet.
        store->setUserCap(0);

        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        PZUploadLocalWindowController c;
        c.setUploadRequestManager(&manager);
        c.setAgentInformation(store);
        c.uploadFile();
        QVERIFY(QTest::qWaitForWindowExposed(c.window()));
        choose(c.openPanel(), folder, {QStringLiteral("two.bin")});
        QTRY_VERIFY(c.isWaitingForLimit());
        QTest::qWait(600);
        // Neither refused against 0 nor accepted unchecked.
        QVERIFY(c.window()->findChildren<PZAlertBlocks*>().isEmpty());
        QVERIFY(c.filesArray().isEmpty());
        // Save is off during the wait, so files not yet checked cannot be sent.
        QVERIFY(!c.saveButton()->isEnabled());
        // The limit arrives below the size of the waiting file, 1 MiB against 2 MiB. The refusal
        // must come by itself, without the user choosing again.
        store->setUserCap(1 * kMiB);
        PZAlertBlocks* alert = nullptr;
        QTRY_VERIFY((alert = alertOn(c.window(), QStringLiteral("You have exceeded the limit on file size, maxsize is 1 mb"))));
        QVERIFY(!c.isWaitingForLimit());
        QVERIFY(c.filesArray().isEmpty());
        alert->buttonWithCode(1000)->click();
        QTRY_VERIFY(c.openPanel());
        c.openPanel()->reject();
        QTRY_VERIFY(!c.window()->isVisible());

        // Closing the window while waiting drops the choice.
        store->setUserCap(0);
        // The cap is back at 0, so this second choice has to wait as the first one did.
        c.uploadFile();
        QTRY_VERIFY(c.openPanel());
        choose(c.openPanel(), folder, {QStringLiteral("two.bin")});
        QTRY_VERIFY(c.isWaitingForLimit());
        QVERIFY(c.chosenFilesLabel()->text().isEmpty());
        QTest::mouseClick(c.cancleButton(), Qt::LeftButton);
        QVERIFY(!c.isWaitingForLimit());
        // The new cap of 100 MiB would accept the 2 MiB file, so a wait that was still running
        // would now fill filesArray(). It must stay empty.
        store->setUserCap(100 * kMiB);
        QTest::qWait(600);
        QVERIFY(c.filesArray().isEmpty());
        QVERIFY(manager.taskArray().isEmpty());
    }

    // The window sends its work only to the manager it was handed: with none,
    // Save slides it away and sends nothing anywhere.
    void saveWithoutAManagerSendsNothing_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("clip") << false;
        QTest::newRow("recording") << true;
    }
    void saveWithoutAManagerSendsNothing()
    {
        QFETCH(bool, recording);
        // Each row gets a binder that nothing else uses, so the final count can be exact without a
        // count taken before.
        const QString binder = recording ? QStringLiteral("Unsent movies") : QStringLiteral("Unsent clips");
        QVERIFY(createBoard(binder));
        const QString movie = m_files.filePath(QStringLiteral("unsent.mov"));
        QImage clip(60, 40, QImage::Format_RGB32);
        clip.fill(Qt::yellow);
        if (recording)
            QVERIFY(makeMovie(movie, QStringLiteral("1.0")));
        // Builds a new window over the same clip or movie at each call. The second window needs
        // the movie to be still on disk, which holds because a hand-over does not delete it.
        const auto makeWindow = [&] {
            return recording ? std::make_unique<PZUploadFileWindowController>(movie, false)
                             : std::make_unique<PZUploadFileWindowController>(clip);
        };
        // Drives a window from the preview to the end of Save and returns false at the first step
        // that fails. didHandOver comes with or without a manager, so the same steps serve both
        // halves of the test.
        const auto save = [&](PZUploadFileWindowController* c) {
            c->show();
            if (!QTest::qWaitForWindowExposed(c->window()))
                return false;
            QTest::mouseClick(c->actionButton(), Qt::LeftButton);
            if (!clickBinder(c->topicSelectionViewController(), binder))
                return false;
            QSignalSpy handed(c, &PZUploadFileWindowController::didHandOver);
            QTest::mouseClick(c->actionButton(), Qt::LeftButton);
            return QTest::qWaitFor([&] { return handed.size() == 1; }, 10000);
        };
        // Finds the visible progress windows of the whole application by their object name, so one
        // opened by any manager would be seen.
        const auto progressWindows = [] {
            QList<QWidget*> shown;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("PZUploadProgressWindow") && w->isVisible())
                    shown.append(w);
            return shown;
        };

        std::unique_ptr<PZUploadFileWindowController> unhanded = makeWindow();
        QVERIFY(save(unhanded.get()));
        QVERIFY(!unhanded->window()->isVisible());
        // A task handed anywhere would show its progress window at once.
        QVERIFY(progressWindows().isEmpty());

        // The same work through a handed manager arrives, and alone.
        PZUploadRequestManager manager;
        manager.setSession(m_session.get());
        // Declared after the manager on purpose to be destroyed before it, since locals go in
        // reverse order and the window was handed a pointer to the manager.
        std::unique_ptr<PZUploadFileWindowController> handed = makeWindow();
        handed->setUploadRequestManager(&manager);
        QVERIFY(save(handed.get()));
        // Read right after the hand-over, while the upload is still in the list. Two tasks would
        // mean that one Save was passed on twice.
        QCOMPARE(manager.taskArray().size(), 1);
        QVERIFY(managerIdle(manager));
        // Exactly one page also shows that the first Save, the one without a manager, did not
        // reach the service late.
        QCOMPARE(uploadsTo(binder).size(), 1);
    }
};

QTEST_MAIN(tst_UploadWindows)
#include "tst_UploadWindows.moc"
