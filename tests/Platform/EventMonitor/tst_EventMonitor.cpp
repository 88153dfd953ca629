/*
 * Exercises both kinds of EventMonitor with real widgets. A local monitor gets the chosen event
 * types before the widget does and its return value decides whether they go on; a global one calls
 * back when the program loses focus. Handlers count into locals captured by reference, so each
 * test takes its monitor down before those locals go.
 */
#include "Platform/EventMonitor.h"

#include "Support/SpawnedServer.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

class tst_EventMonitor : public QObject {
    Q_OBJECT
private slots:
    void localMonitorSeesChosenEventsAndMaySwallowThem()
    {
        QPushButton button(QStringLiteral("OK"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy pressed(&button, &QPushButton::pressed);
        int presses = 0, keys = 0;
        bool swallow = false;
        EventMonitor* monitor = EventMonitor::addLocalMonitor(
            {QEvent::MouseButtonPress}, [&](QObject* watched, QEvent* event) {
                // The handler may be called for other objects too; counting the button alone keeps
                // the numbers exact.
                if (watched == &button) {
                    ++presses;
                    keys += event->type() == QEvent::KeyPress;
                }
                return swallow;
            });
        QTest::mouseClick(&button, Qt::LeftButton);
        // KeyPress is not in the monitor's list, so this must change neither counter.
        QTest::keyClick(&button, Qt::Key_A);
        QCOMPARE(presses, 1);
        QCOMPARE(keys, 0);
        QCOMPARE(pressed.count(), 1);

        // The handler reads this by reference, so the same monitor now swallows: presses goes to 2
        // while the button's own signal stays at 1.
        swallow = true;
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 2);
        QCOMPARE(pressed.count(), 1);

        EventMonitor::removeMonitor(monitor);
        // removeMonitor also clears the caller's pointer.
        QVERIFY(!monitor);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 2);
        QCOMPARE(pressed.count(), 2);
    }

    void globalMonitorReportsFocusLossOnce()
    {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int lost = 0;
        EventMonitor* monitor = EventMonitor::addGlobalMonitor([&] { ++lost; });
        QVERIFY(monitor->isGlobal());
        window.hide();
        QTRY_COMPARE(lost, 1);
        // Leaves time for a second, unwanted report to arrive.
        QTest::qWait(50);
        QCOMPARE(lost, 1);
        EventMonitor::removeMonitor(monitor);
    }

    void globalMonitorIgnoresFocusItNeverHad()
    {
        int lost = 0;
        // Added while no window of this test has been shown, so gaining focus afterwards must not
        // count as a loss.
        EventMonitor* monitor = EventMonitor::addGlobalMonitor([&] { ++lost; });
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::qWait(50);
        QCOMPARE(lost, 0);
        EventMonitor::removeMonitor(monitor);
    }

    void aHandlerMayRemoveItsOwnMonitor()
    {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        EventMonitor* monitor = nullptr;
        int lost = 0;
        // The lambda needs the variable by reference: it is still null while addGlobalMonitor
        // runs, and a copy would stay null.
        monitor = EventMonitor::addGlobalMonitor([&] {
            ++lost;
            EventMonitor::removeMonitor(monitor);
        });
        // removeMonitor nulls `monitor` itself, so a separate QPointer is needed to see the object
        // die, which may happen after the handler returns.
        QPointer<EventMonitor> watch(monitor);
        window.hide();
        QTRY_COMPARE(lost, 1);
        QTRY_VERIFY(watch.isNull());
    }
};

RAVELO_X11_TEST_MAIN(tst_EventMonitor)
#include "tst_EventMonitor.moc"
