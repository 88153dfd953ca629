// The small recording panel: the seconds in its field, its two buttons told
// to the delegate, and a delegate that has gone.
#include "Capture/OlderRecorder/PZRecordScreenPanelController.h"
#include "Capture/OlderRecorder/PZRecordScreenPanelControllerDelegate.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// Presses the panel's buttons and sets its seconds, then reads back the field's text and the calls
// that a recording delegate took down. That delegate keeps two lists in step, a word for the call
// and the panel that sent it. Each test builds its own panel, so nothing carries over. A panel
// starts without a window and window() makes it, so the tests call window() before they touch the
// field or the buttons.
class Reports : public QObject, public PZRecordScreenPanelControllerDelegate {
public:
    void recordScreenPanelControllerStartRecord(PZRecordScreenPanelController* panel) override
    {
        told << QStringLiteral("start");
        panels << panel;
    }
    void recordScreenPanelControllerStopRecord(PZRecordScreenPanelController* panel) override
    {
        told << QStringLiteral("stop");
        panels << panel;
    }
    QStringList told;
    QList<PZRecordScreenPanelController*> panels;
};

}  // namespace

class tst_RecordScreenPanelController : public QObject {
    Q_OBJECT

private slots:
    void theFieldShowsTheSeconds_data()
    {
        QTest::addColumn<bool>("loadFirst");
        QTest::addColumn<quint64>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none yet") << true << quint64(0) << QStringLiteral("0");
        QTest::newRow("under a minute") << true << quint64(59) << QStringLiteral("59");
        QTest::newRow("past an hour, plain seconds") << true << quint64(3725) << QStringLiteral("3725");
        // Here the seconds are set while there is no window, so 42 has to be kept and put in the
        // field once window() makes it.
        QTest::newRow("set before the window was made") << false << quint64(42) << QStringLiteral("42");
        // 2 to the 63rd, one more than qint64 can hold; passing through a signed type on the way
        // to the text would show a negative number.
        QTest::newRow("beyond the signed range") << true << quint64(9223372036854775808ULL)
                                                 << QStringLiteral("9223372036854775808");
    }
    void theFieldShowsTheSeconds()
    {
        QFETCH(bool, loadFirst);
        QFETCH(quint64, seconds);
        QFETCH(QString, shown);
        PZRecordScreenPanelController panel;
        QVERIFY(!panel.isWindowLoaded());
        if (loadFirst)
            QVERIFY(panel.window());
        panel.setRecordingTime(seconds);
        QCOMPARE(panel.recordingTime(), seconds);
        QVERIFY(panel.window());
        QCOMPARE(panel.timeIndicatorTextField()->text(), shown);
    }

    void theButtonsAreToldToTheDelegate_data()
    {
        QTest::addColumn<QStringList>("pressed");
        QTest::newRow("start") << QStringList{"start"};
        QTest::newRow("stop") << QStringList{"stop"};
        QTest::newRow("start, stop, start") << QStringList{"start", "stop", "start"};
    }
    void theButtonsAreToldToTheDelegate()
    {
        QFETCH(QStringList, pressed);
        PZRecordScreenPanelController panel;
        Reports reports;
        panel.setDelegate(&reports);
        panel.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        // The row is both the clicks to make and the calls expected, so its words must be those
        // Reports writes; a word other than "start" presses Stop.
        for (const QString& button : pressed)
            QTest::mouseClick(button == QLatin1String("start") ? panel.startRecordButton() : panel.stopRecordButton(),
                              Qt::LeftButton);
        QCOMPARE(reports.told, pressed);
        // One copy of the panel's address for each press, so three presses expect three.
        QCOMPARE(reports.panels, QList<PZRecordScreenPanelController*>(pressed.size(), &panel));
    }

    void aDelegateThatHasGoneIsNotTold()
    {
        PZRecordScreenPanelController panel;
        auto reports = std::make_unique<Reports>();
        panel.setDelegate(reports.get());
        panel.window();
        // The panel is not told that its delegate goes; delegate() has to turn null by itself.
        reports.reset();
        QVERIFY(!panel.delegate());
        // These clicks leave nothing to compare: a call through the old pointer would reach a
        // destroyed object.
        QTest::mouseClick(panel.startRecordButton(), Qt::LeftButton);
        QTest::mouseClick(panel.stopRecordButton(), Qt::LeftButton);
    }
};

QTEST_MAIN(tst_RecordScreenPanelController)
#include "tst_RecordScreenPanelController.moc"
