// The ring window on a real X server: where it shows, what it says, how it
// answers, how it goes.
#include "Helpers/Views/PZAvatarImageView.h"
#include "MeetRing/PZMeetRingRequestViewController.h"
#include "MeetRing/PZMeetRingRequestWindow.h"
#include "MeetRing/PZMeetRingRequestWindowController.h"
#include "Platform/WindowSpaces.h"
#include "Support/SpawnedServer.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records each answer as a word and the board's session key. Repeats stay in the list, so a ring
// that answered twice would show up as two entries.
class Answers : public PZMeetRingRequestWindowControllerDelegate {
public:
    QStringList seen;
    void meetRingRequestWindowControllerAcceptMeetBoard(PZMeetRingRequestWindowController*, const CUserBoardPtr& board) override
    {
        seen.append("accept:" + board->getSessionKey());
    }
    void meetRingRequestWindowControllerDeclineMeetBoard(PZMeetRingRequestWindowController*, const CUserBoardPtr& board) override
    {
        seen.append("decline:" + board->getSessionKey());
    }
};

// Notes whether the watched widget was ever shown.
class ShowWatch : public QObject {
public:
    // Latches: once a show event has passed it stays true, even if the widget is hidden again.
    bool shown = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        shown = shown || event->type() == QEvent::Show;
        // False lets the event go on to the widget, so watching does not change what the window
        // does.
        return false;
    }
};

}  // namespace

class tst_PZMeetRingRequestWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the owner's picture, written by initTestCase() and put into each board that meet()
    // builds. The file lives as long as m_dir.
    QString m_picture;

    // Builds a started meet owned by U1. The guest is listed before the owner, so a ring that took
    // the first member as the caller would show Gil Guest, who also has no picture.
    CUserBoardPtr meet(const QString& ownerName, const QString& key = QStringLiteral("K1"))
    {
        QJsonObject owner{{"id", "U1"}, {"name", ownerName}, {"picture", m_picture}};
        QJsonObject guest{{"id", "U2"}, {"name", "Gil Guest"}};
        return CUserBoard::fromJson(QJsonObject{{"id", "B1"},
                                                {"is_meet", true},
                                                {"meet_started", true},
                                                {"session_key", key},
                                                {"owner_id", "U1"},
                                                {"members", QJsonArray{guest, owner}}});
    }

private slots:
    // Runs once before the tests. One flat colour, saved as lossless PNG, lets a single pixel
    // prove later that this picture was loaded, whatever size it is drawn at.
    void initTestCase()
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 40));
        m_picture = m_dir.filePath("owner.png");
        QVERIFY(picture.save(m_picture));
    }

    // The position is the screen's origin plus half the space left over. At the origin that is
    // (1920 - 280) / 2 = 820 and (1080 - 360) / 2 = 360.
    void centredOnTheScreenWithItsOrigin_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("at the origin") << QRect(0, 0, 1920, 1080) << QRect(820, 360, 280, 360);
        // 1920 + (1280 - 280) / 2 = 2420; without the origin the window would land at 500, on the
        // other screen.
        QTest::newRow("right of another screen") << QRect(1920, 0, 1280, 1024) << QRect(2420, 332, 280, 360);
        // The origin may be negative: -900 + (900 - 360) / 2 = -630.
        QTest::newRow("above another screen") << QRect(0, -900, 1600, 900) << QRect(660, -630, 280, 360);
    }
    void centredOnTheScreenWithItsOrigin()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QCOMPARE(PZMeetRingRequestWindowController::centredFrame(screen, QSize(280, 360)), expected);
    }

    void showsTheCallerOnTopOfEveryDesktop()
    {
        // On the heap and behind a QPointer, because the controller is destroyed once its window
        // has closed; the pointer turning null is how the test sees it.
        QPointer<PZMeetRingRequestWindowController> ring = new PZMeetRingRequestWindowController(meet("Hal Host"));
        // The same call shows a hidden ring here and closes the visible one further down.
        ring->showOrCloseWindow();
        PZMeetRingRequestWindow* window = ring->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->frameGeometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(WindowSpaces::isOnEveryDesktop(window->winId()));

        PZMeetRingRequestViewController* panel = ring->viewController();
        QCOMPARE(panel->callerNameTextField->text(), QStringLiteral("Hal Host"));
        // Plain text keeps markup in a caller's name from being rendered; it shows as typed.
        QCOMPARE(panel->callerNameTextField->textFormat(), Qt::PlainText);
        QCOMPARE(panel->callStatusTextField->text(), QStringLiteral("Calling..."));
        QCOMPARE(panel->acceptButton->text(), QStringLiteral("Accept"));
        QCOMPARE(panel->declineButton->text(), QStringLiteral("Dismiss"));
        QVERIFY(panel->acceptButton->isEnabled() && panel->declineButton->isEnabled());
        const QImage shown = panel->avatarImageView->avatorImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 30, 40));

        // Closing fades it out; the controller goes with its window.
        ring->showOrCloseWindow();
        // The closing state is set at once, while the controller still exists; its end comes
        // later, from the event loop.
        QVERIFY(ring->isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(!ring, 5000);
    }

    void anOwnerWithoutANameShowsNoName()
    {
        // On the stack, which works only because this test never closes the ring: a closed
        // controller is deleted without the caller's help.
        PZMeetRingRequestWindowController ring(meet(QString()));
        QCOMPARE(ring.viewController()->callerNameTextField->text(), QString());
    }

    void answersOnce_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accept") << true;
        QTest::newRow("dismiss") << false;
    }
    // Clicks the chosen button twice and expects one answer. The first click must disable both
    // buttons, so neither a repeat nor the opposite answer can follow.
    void answersOnce()
    {
        QFETCH(bool, accept);
        // The controller gets a plain pointer to this object, so it has to outlive the ring; the
        // wait at the end sees to that.
        Answers answers;
        QPointer<PZMeetRingRequestWindowController> ring = new PZMeetRingRequestWindowController(meet("Hal Host", "K7"));
        ring->setDelegate(&answers);
        ring->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(ring->window()));
        QPushButton* button = accept ? ring->viewController()->acceptButton : ring->viewController()->declineButton;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // K7 differs from the default K1, so the entry also shows that the delegate was handed
        // this ring's own board.
        QCOMPARE(answers.seen, QStringList{QString(accept ? "accept:K7" : "decline:K7")});
        QVERIFY(!ring->viewController()->acceptButton->isEnabled());
        QVERIFY(!ring->viewController()->declineButton->isEnabled());
        // The window stays until its owner closes it.
        QVERIFY(ring->window()->isVisible());
        // Answering does not close the ring, so the test closes it as the owner would.
        ring->closeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!ring, 5000);
    }

    // Closing comes first, then the two calls that would normally bring the window up. Both must
    // do nothing once closing has begun, and the controller and window must still be destroyed
    // although there was no visible window to fade.
    void closingAHiddenRingNeverShowsIt()
    {
        QPointer<PZMeetRingRequestWindowController> ring = new PZMeetRingRequestWindowController(meet("Hal Host"));
        QPointer<PZMeetRingRequestWindow> window = ring->window();
        ShowWatch watch;
        // Installed before anything is called, so even a brief show during closing would be
        // caught.
        window->installEventFilter(&watch);
        ring->closeWindow();
        ring->orderFront();
        ring->showWindow();  // too late: it is going
        QTRY_VERIFY_WITH_TIMEOUT(!ring, 5000);
        QVERIFY(!window);
        QVERIFY(!watch.shown);
    }

    void movesWhenDraggedByItsBackground()
    {
        PZMeetRingRequestWindowController ring(meet("Hal Host"));
        ring.showWindow();
        PZMeetRingRequestWindow* window = ring.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint before = window->pos();
        // A point of the background, clear of the buttons and the picture.
        const QPoint grab(10, 300);
        // A label or other plain child at this point is acceptable; only a button would take the
        // press for itself.
        QVERIFY(window->childAt(grab) == nullptr || !qobject_cast<QPushButton*>(window->childAt(grab)));
        QTest::mousePress(window, Qt::LeftButton, {}, grab);
        // Built by hand to state exactly what a drag needs: no button changed by this event, the
        // left one still held, and a global position 40 right and 25 down of the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 25)), QPointF(window->mapToGlobal(grab) + QPoint(40, 25)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(window, &move);
        QTest::mouseRelease(window, Qt::LeftButton, {}, grab + QPoint(40, 25));
        // Retried because the X server carries out the move asynchronously. The window must shift
        // by exactly the pointer's distance.
        QTRY_COMPARE(window->pos(), before + QPoint(40, 25));
    }
};

RAVELO_X11_TEST_MAIN(tst_PZMeetRingRequestWindow)
#include "tst_PZMeetRingRequestWindow.moc"
