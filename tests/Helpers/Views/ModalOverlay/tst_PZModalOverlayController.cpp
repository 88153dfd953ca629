/*
 * Drives modal overlays through showing, clicking and closing, both through the controller and on
 * a bare overlay. A log registered on a notification center records what the overlay posts, and
 * the tests compare that order with the moments at which completions run. Most cases switch
 * animation off so that state can be checked right after a call; the animated one waits in the
 * event loop. Content widgets belong to the test, which therefore checks that they come back
 * without a parent.
 */
#include "Helpers/Views/PZModalOverlayController.h"

#include <QTest>

namespace {

// Records the overlay notifications of one overlay on one center, in order.
struct NotificationLog {
    // Passed to the center as the observer of all four registrations. As a QObject member it also
    // makes the log non-copyable, which keeps the captured this pointing at the right object.
    QObject observer;
    QStringList names;
    NotificationLog(NotificationCenter* center, VQModalOverlay* overlay)
    {
        for (const QString& name : {VQModalOverlay::kWillShowNotification, VQModalOverlay::kDidShowNotification,
                                    VQModalOverlay::kWillCloseNotification, VQModalOverlay::kDidCloseNotification}) {
            center->addObserver(
                &observer, name,
                [this, overlay](const Notification& note) {
                    // A failed QCOMPARE returns from the lambda, so a notification from another
                    // object is reported and its name is not logged.
                    QCOMPARE(note.object, overlay);
                    names << note.name;
                },
                overlay);
        }
    }
};

// Written out as text instead of through the overlay's constants, so the test also pins their
// values. The order is that of one full show and close.
const QStringList kAllFour{"VQModalOverlayWillShowNotification", "VQModalOverlayDidShowNotification",
                           "VQModalOverlayWillCloseNotification", "VQModalOverlayDidCloseNotification"};

// A shown 400 x 300 window plus a 200 x 100 content widget that starts without a parent.
struct Window {
    QWidget window;
    // A QPointer turns null when the widget is deleted elsewhere. Tests can thus check that the
    // content survived, and the delete in the destructor is harmless if it did not.
    QPointer<QWidget> content = new QWidget;
    Window()
    {
        window.resize(400, 300);
        content->resize(200, 100);
        window.show();
    }
    ~Window() { delete content; }
};

// Vetoes closing, so a background click has to leave the overlay open.
class RefusingDelegate : public VQModalOverlayDelegate {
public:
    bool modalOverlayShouldClose(VQModalOverlay*) override { return false; }
};

}  // namespace

class tst_PZModalOverlayController : public QObject {
    Q_OBJECT
private slots:
    void postsFourNotificationsAndRunsCompletions_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("without animation") << false;
        QTest::newRow("animated") << true;
    }
    void postsFourNotificationsAndRunsCompletions()
    {
        QFETCH(bool, animated);
        Window w;
        NotificationCenter center;
        PZModalOverlayController controller(&center);
        NotificationLog log(&center, controller.modalOverlay());
        // The overlay speaks only on the center it was given.
        NotificationLog elsewhere(NotificationCenter::defaultCenter(), controller.modalOverlay());
        QStringList steps;
        // The completion stores the names logged up to that moment, which lets the test place it
        // between the notifications afterwards.
        controller.presentViewController(w.content, &w.window, animated, [&] {
            steps << QStringLiteral("opened:") + log.names.join(QLatin1Char(','));
        });
        // Runs the event loop until the completion has come, as the animated case finishes after
        // the call has returned.
        QTRY_COMPARE(steps.size(), 1);
        QVERIFY(controller.modalOverlay()->isShown());
        // Centred over the window's content.
        QCOMPARE(w.content->mapTo(&w.window, QPoint()), QPoint(100, 100));
        QCOMPARE(w.content->window(), &w.window);

        controller.dismissViewControllerAnimated(animated, [&] { steps << QStringLiteral("closed"); });
        if (!animated)
            QCOMPARE(steps.size(), 2);  // before dismiss returned
        QTRY_COMPARE(steps.size(), 2);
        QCOMPARE(log.names, kAllFour);
        QVERIFY(elsewhere.names.isEmpty());
        // The completion runs from the overlay's own observation of the
        // did-show notification, which comes before later observers.
        QCOMPARE(steps.first(), QStringLiteral("opened:VQModalOverlayWillShowNotification"));
        QVERIFY(!controller.modalOverlay()->isShown());
        QVERIFY(!controller.modalOverlay()->contentViewController());
        // The content is the caller's and survives the overlay.
        QVERIFY(w.content);
        QVERIFY(!w.content->parentWidget());
    }

    void parentCannotBeResizedWhileShown()
    {
        Window w;
        NotificationCenter center;
        PZModalOverlayController controller(&center);
        controller.presentViewController(w.content, &w.window, false, nullptr);
        // Equal minimum and maximum sizes are how a widget is fixed in Qt; closing has to lift
        // that again.
        QCOMPARE(w.window.minimumSize(), w.window.maximumSize());
        controller.dismissViewControllerAnimated(false, nullptr);
        QVERIFY(w.window.minimumSize() != w.window.maximumSize());

        QWidget fixed;
        // This window has limits of its own. They must be restored after closing, not replaced by
        // Qt's defaults, or the window would become resizable.
        fixed.setFixedSize(300, 200);
        QWidget content;
        content.resize(10, 10);
        controller.presentViewController(&content, &fixed, false, nullptr);
        controller.dismissViewControllerAnimated(false, nullptr);
        QCOMPARE(fixed.minimumSize(), QSize(300, 200));
        QCOMPARE(fixed.maximumSize(), QSize(300, 200));
    }

    void clickOnTheDimmedAreaDoesNothingThroughTheController()
    {
        Window w;
        NotificationCenter center;
        PZModalOverlayController controller(&center);
        controller.presentViewController(w.content, &w.window, false, nullptr);
        // The point (5, 5) lies outside the content, which starts at (100, 100) in the window.
        QTest::mouseClick(controller.modalOverlay()->overlayView(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(controller.modalOverlay()->isShown());
        controller.dismissViewControllerAnimated(false, nullptr);
    }

    void plainOverlayClosesOnBackgroundClickUnlessRefused()
    {
        Window w;
        NotificationCenter center;
        VQModalOverlay overlay(&center);
        // Without animation the overlay is hidden by the time mouseClick returns, so isShown() can
        // be checked directly.
        overlay.setAnimates(false);
        overlay.setContentViewController(w.content);
        QVERIFY(overlay.showInWindow(&w.window));
        // A click inside the content is not a click on the background.
        QTest::mouseClick(w.content, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(overlay.isShown());
        QTest::mouseClick(overlay.overlayView(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!overlay.isShown());

        RefusingDelegate refusing;
        overlay.setDelegate(&refusing);
        // Showing works again without setting the content anew, so a bare overlay keeps its
        // content after closing. The controller's overlay has none after a dismissal.
        QVERIFY(overlay.showInWindow(&w.window));
        QTest::mouseClick(overlay.overlayView(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(overlay.isShown());
        // The delegate is destroyed before the overlay, being declared later, so the overlay must
        // let go of it first.
        overlay.setDelegate(nullptr);
        overlay.close();
    }

    void showingWithoutContentFails()
    {
        Window w;
        NotificationCenter center;
        VQModalOverlay overlay(&center);
        NotificationLog log(&center, &overlay);
        QString reason;
        // Content is missing here and the window is missing in the second attempt. Both have to
        // fail with their own reason and before any notification is posted.
        QVERIFY(!overlay.showInWindow(&w.window, &reason));
        QCOMPARE(reason, QStringLiteral("contentViewController is nil"));
        QVERIFY(!overlay.isShown());
        overlay.setContentViewController(w.content);
        QVERIFY(!overlay.showInWindow(nullptr, &reason));
        QCOMPARE(reason, QStringLiteral("window is nil"));
        QVERIFY(log.names.isEmpty());
        overlay.close();  // hidden: nothing happens
        QVERIFY(log.names.isEmpty());
    }

    void presentingAgainReusesTheOverlay()
    {
        Window w;
        NotificationCenter center;
        PZModalOverlayController controller(&center);
        VQModalOverlay* overlay = controller.modalOverlay();
        controller.presentViewController(w.content, &w.window, false, nullptr);
        controller.dismissViewControllerAnimated(false, nullptr);
        // Lives on the stack and is destroyed before the controller, so the dismissal at the end
        // has to hand it back first.
        QWidget second;
        second.resize(50, 40);
        int opened = 0;
        controller.presentViewController(&second, &w.window, false, [&] { ++opened; });
        QCOMPARE(controller.modalOverlay(), overlay);
        QCOMPARE(opened, 1);
        QCOMPARE(second.window(), &w.window);
        // (400 - 50) / 2 = 175 and (300 - 40) / 2 = 130, so the position is worked out anew for
        // the second content.
        QCOMPARE(second.mapTo(&w.window, QPoint()), QPoint(175, 130));
        controller.dismissViewControllerAnimated(false, nullptr);
    }

    void transitions_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPoint>("appearFrom");
        QTest::addColumn<QPoint>("disappearTo");
        // With a size of 200 x 100, vertical moves use the height and horizontal ones the width.
        // Since y grows downwards, the top is -100. Content leaves by the side it came from.
        QTest::newRow("1 from top") << 1 << QPoint(0, -100) << QPoint(0, -100);
        QTest::newRow("2 from bottom") << 2 << QPoint(0, 100) << QPoint(0, 100);
        QTest::newRow("3 from left") << 3 << QPoint(-200, 0) << QPoint(-200, 0);
        QTest::newRow("4 from right") << 4 << QPoint(200, 0) << QPoint(200, 0);
        // A direction outside 1 to 4 gives no offset, so the content stays in place.
        QTest::newRow("other: fade") << 0 << QPoint() << QPoint();
    }
    void transitions()
    {
        QFETCH(int, direction);
        QFETCH(QPoint, appearFrom);
        QFETCH(QPoint, disappearTo);
        QCOMPARE(VQModalOverlay::transitionOffset(direction, true, QSize(200, 100)), appearFrom);
        QCOMPARE(VQModalOverlay::transitionOffset(direction, false, QSize(200, 100)), disappearTo);
    }
};

QTEST_MAIN(tst_PZModalOverlayController)
#include "tst_PZModalOverlayController.moc"
