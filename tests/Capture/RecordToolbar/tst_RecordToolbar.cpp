// The two record toolbars: "Start Record" in the selection, and the floating
// bar whose state the recorder drives.
#include "Capture/Record/PZDurationLabel.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarViewControllerDelegate.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Record/PZRecordToolbarWindowControllerDelegate.h"
#include "Helpers/Views/PZButton.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// Steers the floating bar by status numbers and checks what its buttons, pictures, tips, blinking
// and accessible texts become, and that clicks on either toolbar reach the recorder. Status 0 is
// waiting, 1 recording and 2 paused; 3 and 7 are numbers the bar has to ignore. One delegate class
// serves both toolbars and writes the calls into a single list, so their order can be compared. It
// does not answer a click, so the tests make the status calls themselves.
class Reports : public QObject,
                public PZRecordToolbarViewControllerDelegate,
                public PZRecordToolbarWindowControllerDelegate {
public:
    QStringList heard;
    void recordToolbarViewControllerStartNote(PZRecordToolbarViewController*) override { heard << "start"; }
    void recordToolbarWindowControllerRecord(PZRecordToolbarWindowController*) override { heard << "record"; }
    void recordToolbarWindowControllerStop(PZRecordToolbarWindowController*) override { heard << "stop"; }
};

// Turns a row's text into status numbers, "0,1,2" into 0, 1 and 2. Skipping empty parts matters
// for the empty row: without it "" would split into one empty part, toUInt() would read that as 0,
// and the untouched window would be sent a waiting status.
QList<unsigned> statuses(const QString& text)
{
    QList<unsigned> list;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << part.toUInt();
    return list;
}

}  // namespace

class tst_RecordToolbar : public QObject {
    Q_OBJECT

private slots:
    void startRecordReportsToItsRecorder()
    {
        Reports reports;
        PZRecordToolbarViewController toolbar;
        toolbar.setDelegate(&reports);
        toolbar.show();
        QCOMPARE(toolbar.startNoteButton()->text(), QStringLiteral("Start Record"));
        QCOMPARE(toolbar.startNoteButton()->accessibleName(), QStringLiteral("Start Record"));
        QCOMPARE(toolbar.startNoteButton()->textColor(), QColor(Qt::white));
        // The extra brackets keep the macro from taking the commas inside the braces as separators
        // between its arguments.
        QCOMPARE(toolbar.startNoteButton()->texteEdgeInsets(), (PZEdgeInsets{1, 5, 0, 0}));
        QTest::mouseClick(toolbar.startNoteButton(), Qt::LeftButton);
        QCOMPARE(reports.heard, QStringList{"start"});
    }

    // The controls after a run of statuses, from a fresh window.
    void statusSetsTheControls_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<bool>("recordEnabled");
        QTest::addColumn<bool>("stopEnabled");
        QTest::addColumn<QString>("recordImage");
        QTest::addColumn<QString>("recordTip");
        QTest::addColumn<QString>("stopTip");
        QTest::addColumn<bool>("blinking");
        QTest::addColumn<QString>("background");

        // No status at all: both buttons start disabled, without a tip or a picture name.
        QTest::newRow("loaded") << "" << false << false << ""
                                << ""
                                << "" << false << "";
        QTest::newRow("waiting") << "0" << false << false << ""
                                 << ""
                                 << "" << false << "";
        // Recording enables both buttons and gives Stop its tip. The first button is named for
        // what a click asks for, so it says Pause while recording.
        QTest::newRow("recording") << "0,1" << true << true << "pause"
                                   << "Pause"
                                   << "Stop" << false
                                   << "record_control_bar";
        // Pausing swaps the first button's picture and tip, starts the blink and changes the
        // background; the Stop tip stays from the recording before it.
        QTest::newRow("paused") << "0,1,2" << true << true << "restart"
                                << "Restart"
                                << "Stop" << true << "black_bar";
        // The second 1 has to undo all that the 2 changed, giving the same values as the recording
        // row.
        QTest::newRow("resumed") << "0,1,2,1" << true << true << "pause"
                                 << "Pause"
                                 << "Stop" << false
                                 << "record_control_bar";
        QTest::newRow("paused twice") << "1,2,1,2" << true << true << "restart"
                                      << "Restart"
                                      << "Stop" << true
                                      << "black_bar";
        // Paused leaves the buttons' enabled state as it was.
        QTest::newRow("paused before recording") << "0,2" << false << false << "restart"
                                                 << "Restart"
                                                 << "" << true
                                                 << "black_bar";
        // Going back to 0 disables the buttons but takes nothing else back: picture, tips and
        // background stay those of the recording.
        QTest::newRow("waiting again keeps the look") << "1,0" << false << false << "pause"
                                                      << "Pause"
                                                      << "Stop"
                                                      << false << "record_control_bar";
        QTest::newRow("unknown status") << "1,3" << true << true << "pause"
                                        << "Pause"
                                        << "Stop" << false
                                        << "record_control_bar";
        // A number the bar does not know must not stop a blink that is running.
        QTest::newRow("unknown while paused") << "1,2,7" << true << true << "restart"
                                              << "Restart"
                                              << "Stop" << true
                                              << "black_bar";
    }
    void statusSetsTheControls()
    {
        QFETCH(QString, sequence);
        PZRecordToolbarWindowController toolbar;
        for (unsigned status : statuses(sequence))
            toolbar.changeToStatus(status);
        QTEST(toolbar.recordButton()->isEnabled(), "recordEnabled");
        QTEST(toolbar.stopButton()->isEnabled(), "stopEnabled");
        QTEST(toolbar.recordImageName(), "recordImage");
        QTEST(toolbar.recordButton()->toolTip(), "recordTip");
        QTEST(toolbar.stopButton()->toolTip(), "stopTip");
        QTEST(toolbar.isBlinking(), "blinking");
        QTEST(toolbar.backgroundImageName(), "background");
        // These hold in the rows with empty names too: the bar has pictures from the start, before
        // a status names one.
        QVERIFY(!toolbar.backgroundImageView()->pixmap().isNull());
        QVERIFY(!toolbar.recordButton()->icon().isNull());
        QVERIFY(!toolbar.stopButton()->icon().isNull());
    }

    void pausedBlinksBetweenFullAndThirtyPercent()
    {
        PZRecordToolbarWindowController toolbar;
        toolbar.window()->show();
        toolbar.changeToStatus(1);
        toolbar.changeToStatus(2);
        // The opacity is sampled while the event loop runs and may miss the exact ends, so the
        // limits leave 0.05 of room at the bottom and the top.
        QTRY_VERIFY_WITH_TIMEOUT(toolbar.recordButtonOpacity() < PZRecordToolbarWindowController::kBlinkLowOpacity + 0.05,
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(toolbar.recordButtonOpacity() > 0.95, 5000);
        // Down a second time shows that the blink repeats; a single fade there and back would pass
        // the two waits above.
        QTRY_VERIFY_WITH_TIMEOUT(toolbar.recordButtonOpacity() < 0.5, 5000);
        // A second pause does not start a second blink over the first.
        toolbar.changeToStatus(2);
        QVERIFY(toolbar.isBlinking());
        // -1 is Qt's loop count for running until stopped, so the blink goes on until a status
        // ends it.
        QCOMPARE(toolbar.freshAnimation()->loopCount(), -1);
        toolbar.changeToStatus(1);
        QVERIFY(!toolbar.isBlinking());
        QCOMPARE(toolbar.recordButtonOpacity(), 1.0);
        // An animation still running would move the opacity off 1.0 in this time, which the check
        // straight after the change could miss.
        QTest::qWait(100);
        QCOMPARE(toolbar.recordButtonOpacity(), 1.0);
    }

    void buttonsReportOnlyOnceRecording()
    {
        Reports reports;
        PZRecordToolbarWindowController toolbar;
        toolbar.setDelegate(&reports);
        toolbar.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(toolbar.window()));
        // While waiting both buttons are disabled, and Qt gives a disabled button no click, so the
        // list stays empty.
        toolbar.changeToStatus(0);
        QTest::mouseClick(toolbar.recordButton(), Qt::LeftButton);
        QTest::mouseClick(toolbar.stopButton(), Qt::LeftButton);
        QCOMPARE(reports.heard, QStringList{});
        toolbar.changeToStatus(1);
        QTest::mouseClick(toolbar.recordButton(), Qt::LeftButton);
        toolbar.changeToStatus(2);
        // Pause and restart come through the same call, "record" both times; the call itself does
        // not say which was meant.
        QTest::mouseClick(toolbar.recordButton(), Qt::LeftButton);
        QTest::mouseClick(toolbar.stopButton(), Qt::LeftButton);
        QCOMPARE(reports.heard, (QStringList{"record", "record", "stop"}));
        QCOMPARE(toolbar.recordButton()->accessibleName(), QStringLiteral("Restart"));
        QCOMPARE(toolbar.stopButton()->accessibleName(), QStringLiteral("Stop"));
    }

    // On a screen of twice the density the buttons show pictures drawn at that size.
    void theButtonsAreSharpAtTwiceTheDensity_data()
    {
        QTest::addColumn<unsigned>("status");
        QTest::newRow("waiting") << 0u;
        QTest::newRow("recording") << 1u;
        QTest::newRow("paused") << 2u;
    }

    void theButtonsAreSharpAtTwiceTheDensity()
    {
        QFETCH(unsigned, status);
        PZRecordToolbarWindowController toolbar;
        toolbar.changeToStatus(status);
        for (QPushButton* button : {toolbar.recordButton(), toolbar.stopButton()}) {
            // QIcon hands back a smaller pixmap when its picture lacks the pixels, and the size
            // check catches that: an icon size of 24 by 24 would need 48 by 48 here.
            const QPixmap shown = button->icon().pixmap(button->iconSize(), 2.0);
            QCOMPARE(shown.size(), button->iconSize() * 2);
            QCOMPARE(shown.devicePixelRatio(), 2.0);
        }
    }

    // A screen reader finds the time in the bar by its name and reads it as the value.
    void theDurationReachesTheAccessibilityTree_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("minutes") << qint64(75) << "01:15s";
        QTest::newRow("hours") << qint64(3725) << "1:02:05s";
    }

    void theDurationReachesTheAccessibilityTree()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, shown);
        PZRecordToolbarWindowController toolbar;
        toolbar.durationTextField()->setSeconds(seconds);
        QCOMPARE(toolbar.durationTextField()->text(), shown);

        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(toolbar.window());
        QVERIFY(bar);
        QAccessibleInterface* duration = nullptr;
        // Looks among the window's direct children, so the label must not sit deeper in the
        // accessibility tree.
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->text(QAccessible::Name) == QStringLiteral("Duration"))
                duration = bar->child(i);
        QVERIFY(duration);
        QCOMPARE(duration->object(), toolbar.durationTextField());
        // The value is given in two forms, for 75 seconds the text 01:15s and the plain number 75.
        // An object without a value has a null valueInterface(), so that is checked before it is
        // used.
        QCOMPARE(duration->text(QAccessible::Value), shown);
        QVERIFY(duration->valueInterface());
        QCOMPARE(duration->valueInterface()->currentValue().toLongLong(), seconds);
    }

    void aGoneRecorderIsNotCalled()
    {
        auto reports = std::make_unique<Reports>();
        PZRecordToolbarWindowController toolbar;
        PZRecordToolbarViewController start;
        toolbar.setDelegate(reports.get());
        start.setDelegate(reports.get());
        // Needed for the clicks to do anything: click() has no effect on a disabled button, and
        // the bar's buttons are disabled until it records.
        toolbar.changeToStatus(1);
        // Both toolbars lose their delegate here and neither is told, so the clicks must find no
        // one to call.
        reports.reset();
        toolbar.recordButton()->click();
        toolbar.stopButton()->click();
        start.startNoteButton()->click();
        QVERIFY(!toolbar.delegate());
        QVERIFY(!start.delegate());
    }
};

QTEST_MAIN(tst_RecordToolbar)
#include "tst_RecordToolbar.moc"
