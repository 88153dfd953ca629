// The binder selection window and the drop-files window against
// ravelo-service as a process: the selection window reports its buttons;
// files dropped on the drop-files window reach the binder chosen in its popover.
#include "Helpers/Views/OWProgressOverlayView.h"
#include "Helpers/Views/YRShadowScrollView.h"
#include "Platform/Popover.h"
#include "Support/AlertAnswerer.h"
#include "Support/ClickBinder.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/PrivateHome.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/SignedInFixture.h"
#include "Transfer/PZDragDropImageView.h"
#include "Transfer/PZDragFileWindowController.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZTopicSelectionWindowController.h"
#include "Transfer/PZTopicSelectionWindowControllerDelegate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tests run the binder selection window and the drop-files window against a live service
// process, with one account that owns three binders. Setup starts the service, creates the account
// and the binders, then signs in; the tests after it rely on that session. Buttons are clicked and
// drag events sent straight to the widgets, and the outcome is read from recorded delegate calls,
// from widget state, or from the upload list the service driver returns. Uploads are matched by
// binder id and SHA-256, so a file that lands in another binder or arrives with other bytes is
// noticed.
const QString kPassword = QStringLiteral("correct horse 7");

// Writes each callback down as a string, in the order of the calls, so one list comparison checks
// which buttons reported, in what order and with which binders.
class RecordingDelegate : public PZTopicSelectionWindowControllerDelegate {
public:
    QStringList events;
    void topicSelectionViewControllerDidSelectedBoards(PZTopicSelectionWindowController*,
                                                       const QList<CUserBoardPtr>& boards) override
    {
        QStringList names;
        for (const CUserBoardPtr& b : boards)
            names << b->getBoardName();
        // The names are joined by commas after "save:". An empty selection therefore gives the
        // bare "save:", and Target alone gives "save:Target".
        events << QStringLiteral("save:") + names.join(u',');
    }
    void topicSelectionWindowControllerCancle(PZTopicSelectionWindowController*) override { events << QStringLiteral("cancel"); }
    void topicSelectionWindowControllerCreateNewBoard(PZTopicSelectionWindowController*) override
    {
        events << QStringLiteral("new");
    }
};

// A delegate that may go before the window does.
class GoingDelegate : public QObject, public PZTopicSelectionWindowControllerDelegate {
public:
    explicit GoingDelegate(QStringList* events)
        : m_events(events) {}
    void topicSelectionViewControllerDidSelectedBoards(PZTopicSelectionWindowController*, const QList<CUserBoardPtr>&) override
    {
        *m_events << QStringLiteral("save");
    }
    void topicSelectionWindowControllerCancle(PZTopicSelectionWindowController*) override { *m_events << QStringLiteral("cancel"); }
    void topicSelectionWindowControllerCreateNewBoard(PZTopicSelectionWindowController*) override { *m_events << QStringLiteral("new"); }

private:
    // Belongs to the test, not to the delegate, so the list can still be read once the delegate is
    // deleted.
    QStringList* m_events;
};

}  // namespace

class tst_BinderWindows : public QObject, protected SignedInFixture {
    Q_OBJECT

private:
    QTemporaryDir m_files;
    PrivateHome m_home;
    // Binder name to service id, filled by createBoard and read by uploadsTo, because the
    // service's upload list names binders by id.
    QHash<QString, QString> m_ids;

    // An empty id from createBinder means failure and comes back as false, which the QVERIFY in
    // initTestCase turns into a stop.
    bool createBoard(const QString& name)
    {
        const QString id = createBinder(name);
        m_ids.insert(name, id);
        return !id.isEmpty();
    }

    // Asks the service driver for its uploads and keeps those of one binder, as file name to
    // SHA-256 in hex. The name must have gone through createBoard first. Two uploads of the same
    // file name in one binder fold into one entry, the later one in the list winning.
    QMap<QString, QString> uploadsTo(const QString& name)
    {
        QMap<QString, QString> byName;
        const QJsonArray all = m_driver.result(QStringLiteral("driver.uploads")).value(QStringLiteral("uploads")).toArray();
        for (const QJsonValue& v : all) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("board_id")).toString() == m_ids.value(name))
                byName.insert(o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("sha256")).toString());
        }
        return byName;
    }

    // Sends the enter and the drop event directly to the widget, so both are handled before this
    // returns. The drop is sent even when the enter was refused; a refusing widget has to ignore
    // the drop as well, which dragOfTextIsRefused relies on. The mime data stays the caller's.
    static void drop(QWidget* target, QMimeData* data, bool* accepted = nullptr)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Read between the two events, so it tells the answer to the enter and not to the drop.
        if (accepted)
            *accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }

    // Returns the full path, or an empty string if the file could not be opened or took fewer
    // bytes than given. The caller checks for the empty string.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid() && m_home.isValid());
        QVERIFY(startService());
        m_userId = createAccount(QStringLiteral("dropper@example.test"), kPassword, QStringLiteral("Drop"), QStringLiteral("Per"));
        QVERIFY(!m_userId.isEmpty());
        // pickerListScrollsUnderItsShadow counts on exactly these three rows; a binder added here
        // or in a test before it would change that count.
        for (const char* name : {"Inbox", "Target", "Other"})
            QVERIFY(createBoard(QString::fromLatin1(name)));
        QVERIFY(signIn(QStringLiteral("dropper@example.test"), kPassword, 10000));
    }

    void cleanupTestCase()
    {
        endSession();
    }

    void selectionWindowReportsButtons()
    {
        PZTopicSelectionWindowController controller;
        controller.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QCOMPARE(controller.saveButton()->text(), QStringLiteral("Save"));
        QCOMPARE(controller.cancleButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(controller.topicNewButton()->text(), QStringLiteral("Create a new binder"));
        // No delegate: the buttons do nothing.
        controller.saveButton()->click();
        controller.cancleButton()->click();
        controller.topicNewButton()->click();
        QVERIFY(controller.window()->isVisible());

        RecordingDelegate delegate;
        controller.setDelegate(&delegate);
        // Nothing is ticked yet, and the click is still reported, with an empty list. Turning down
        // an empty selection is left to the delegate.
        controller.saveButton()->click();
        QVERIFY(clickBinder(controller.topicSelectionViewController(), QStringLiteral("Target")));
        controller.saveButton()->click();
        controller.cancleButton()->click();
        controller.topicNewButton()->click();
        QCOMPARE(delegate.events, (QStringList{QStringLiteral("save:"), QStringLiteral("save:Target"), QStringLiteral("cancel"), QStringLiteral("new")}));
        // The window decides nothing itself.
        QVERIFY(controller.window()->isVisible());
        // The "new" click was reported above, yet the view controller has opened no window for a
        // new binder by itself.
        QVERIFY(!controller.topicSelectionViewController()->binderNewWindowController());
    }

    void selectionWindowForgetsADelegateThatWent()
    {
        PZTopicSelectionWindowController controller;
        controller.showWindow();
        QStringList events;
        auto* delegate = new GoingDelegate(&events);
        controller.setDelegate(delegate);
        controller.cancleButton()->click();
        // The window is still open and its buttons still work. The three clicks that follow must
        // reach nobody, so the list keeps just the one "cancel" from before.
        delete delegate;
        controller.saveButton()->click();
        controller.cancleButton()->click();
        controller.topicNewButton()->click();
        QCOMPARE(events, QStringList{QStringLiteral("cancel")});
    }

    void dropOfTwoFilesLandsInChosenBinder()
    {
        // One file of 300,000 bytes and one of 12, so a large and a tiny upload run from the same
        // drop.
        const QByteArray first(300000, 'a');
        const QByteArray second = "second file\n";
        const QString a = writeFile(QStringLiteral("first.bin"), first);
        const QString b = writeFile(QStringLiteral("notes.txt"), second);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        // The copies go below the folder handed in, not the session's.
        const QString handed = m_files.filePath(QStringLiteral("drop copies"));
        // A stale file of the same name in the temporary folder is never sent instead.
        QVERIFY(QDir().mkpath(handed));
        QFile stale(handed + QStringLiteral("/notes.txt"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // These five bytes differ from the real notes.txt, so its hash further down would not
        // match if this file were sent in its place.
        stale.write("stale");
        stale.close();

        PZDragFileWindowController controller(handed);
        controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QVERIFY(controller.window()->windowFlags() & Qt::WindowStaysOnTopHint);

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        bool accepted = false;
        drop(controller.dragImageView(), &files, &accepted);
        QVERIFY(accepted);
        // Both paths are kept, in the order of the dropped URLs.
        QCOMPARE(controller.dragImageView()->files(), (QStringList{a, b}));
        QVERIFY(!controller.dragImageView()->pixmap().isNull());

        // Without a binder: the alert, nothing uploaded.
        AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
        // The answerer is created before the click so that it is there when the alert comes up,
        // and it keeps the alert's text for the next check. No progress view may exist afterwards,
        // as no upload began.
        controller.uploadFileButton()->click();
        QCOMPARE(alert.message, QStringLiteral("please select a topic to upload"));
        QVERIFY(controller.progressOverlayViews().isEmpty());

        controller.topicSelectionButton()->click();
        QTRY_VERIFY(controller.popover()->isShown());
        QVERIFY(clickBinder(controller.topicSelectionViewController(), QStringLiteral("Target")));
        controller.popover()->hidePopover();
        // The button takes the chosen binder's name some time after the popover is hidden, hence
        // the wait.
        QTRY_COMPARE(controller.topicSelectionButton()->text(), QStringLiteral("Target"));
        QCOMPARE(controller.selectedBoard()->getBoardName(), QStringLiteral("Target"));

        controller.uploadFileButton()->click();
        // The button is off from the click until the uploads have ended, so its coming back on,
        // awaited below, serves as the sign that they are done.
        QVERIFY(!controller.uploadFileButton()->isEnabled());
        // One progress view for each dropped file; the singular accessor gives the last of them.
        QCOMPARE(controller.progressOverlayViews().size(), 2);
        QCOMPARE(controller.progressOverlayView(), controller.progressOverlayViews().last());
        QTRY_VERIFY_WITH_TIMEOUT(controller.uploadFileButton()->isEnabled(), 30000);
        const auto hash = [](const QByteArray& bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        };
        // The macro calls uploadsTo again on each try, so the service has up to 30 seconds to list
        // both files. Comparing the whole map also rules out a third file in Target.
        QTRY_COMPARE_WITH_TIMEOUT(uploadsTo(QStringLiteral("Target")),
                                  (QMap<QString, QString>{{QStringLiteral("first.bin"), hash(first)},
                                                          {QStringLiteral("notes.txt"), hash(second)}}),
                                  30000);
        QVERIFY(uploadsTo(QStringLiteral("Inbox")).isEmpty());
        QVERIFY(uploadsTo(QStringLiteral("Other")).isEmpty());
        // Each copy went when its upload had ended; what was there before stays.
        QCOMPARE(QDir(handed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("notes.txt")});
        QFile kept(handed + QStringLiteral("/notes.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("stale"));
    }

    void dragOfTextIsRefused()
    {
        PZDragFileWindowController controller(m_session->getResourceTempFolder());
        QMimeData text;
        text.setText(QStringLiteral("just text"));
        // Starts as true so that the refusal has to change it; a value of false from the start
        // would prove nothing.
        bool accepted = true;
        drop(controller.dragImageView(), &text, &accepted);
        QVERIFY(!accepted);
        QVERIFY(!controller.dragImageView()->isHighlighted());
        QVERIFY(controller.dragImageView()->files().isEmpty());

        // URLs alone are not enough: one that names no local file is refused like plain text, and
        // the drop sent after the refusal adds no file.
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.test/file.txt"))});
        drop(controller.dragImageView(), &remote, &accepted);
        QVERIFY(!accepted);
        QVERIFY(controller.dragImageView()->files().isEmpty());
    }

    void pickerListScrollsUnderItsShadow()
    {
        PZTopicSelectionViewController picker;
        QWidget* view = picker.view();
        // Room for fewer rows than there are binders.
        view->resize(360, 120);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // The rows arrive from the service after the view is shown. Three are the binders made in
        // initTestCase.
        QTRY_COMPARE_WITH_TIMEOUT(picker.contentArray().size(), 3, 10000);
        auto* scroll = view->findChild<YRShadowScrollView*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->widget(), picker.tableView());
        // The table scrolls its own rows under the shadow.
        QCOMPARE(scroll->scrollingDocument(), picker.tableView());
        QScrollBar* bar = picker.tableView()->verticalScrollBar();
        // A maximum above 0 means the rows are taller than the visible part. Without that there is
        // nothing to scroll and the band checks below would have no meaning.
        QTRY_VERIFY(bar->maximum() > 0);
        YRShadowView* shadow = scroll->shadowView();
        // At the top: nothing hidden above; below, the band is off.
        QCOMPARE(shadow->topBandAlpha(), 0.0f);
        QVERIFY(shadow->bottomMargin() > 10);
        QCOMPARE(shadow->bottomBandAlpha(), 0.0f);
        bar->setValue(bar->maximum());
        // Checked without waiting, so the top band has to follow the scroll bar within setValue
        // itself.
        QCOMPARE(shadow->topBandAlpha(), 1.0f);
        // The last row, scrolled into sight, checks as any other.
        QVERIFY(clickBinder(&picker, picker.contentArray().last()->userBoard->getBoardName()));
        QCOMPARE(picker.selectedBoard().size(), 1);
        picker.deselectAll();
        // Clearing the selection also scrolls the list back to its top.
        QCOMPARE(bar->value(), 0);
        QVERIFY(picker.selectedBoard().isEmpty());
    }
};

// The macro that creates a QApplication, which the widgets here need.
QTEST_MAIN(tst_BinderWindows)
#include "tst_BinderWindows.moc"
