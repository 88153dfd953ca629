// The status bar's attach buttons under the pointer and the attach bar that
// follows them, inside the real timeline controller.
#include "Helpers/Views/PZCursorButton.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Popup/PZTimelineAttachView.h"
#include "Popup/PZTimelineStatusBarView.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Writes one word per delegate call, so comparing the list checks which call came and also that it
// came once.
struct Recorder : PZStatusItemPopupViewControllerDelegate {
    QStringList calls;
    void statusItemPopupViewControllerUploadFile(PZStatusItemPopupViewController*) override { calls << "upload"; }
    void statusItemPopupViewControllerClipRectangleScreen(PZStatusItemPopupViewController*) override { calls << "clip"; }
    void statusItemPopupViewControllerRecordScreen(PZStatusItemPopupViewController*) override { calls << "record"; }
    void statusItemPopupViewControllerOpenModel(PZStatusItemPopupViewController*) override { calls << "meet"; }
};

// Laid out as in the popover, without a window on screen.
void showOffscreen(QWidget& widget)
{
    // The widget counts as visible and gets laid out, but no window appears. Processing events
    // afterwards delivers the posted layout requests, without which the geometry read by the tests
    // would be stale.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QCoreApplication::processEvents();
}

// Gives the point in the coordinates of the button's parent, which pointerMovedTo takes as its
// own. Wrapping the buttons in another container would break that match.
QPoint centerOf(PZTimelineStatusBarView* bar, int button) { return bar->button(button)->geometry().center(); }

}  // namespace

class tst_PZTimelineAttachBar : public QObject {
    Q_OBJECT

private slots:
    void lineRect();
    void lineRunsAlongTheBottom();
    void hoverMovesBetweenButtons();
    void leavingLowersTheBarAndKeepsTheTip();
    void clicksReachTheDelegate_data();
    void clicksReachTheDelegate();
    void closingSlidesTheBarAway();
};

void tst_PZTimelineAttachBar::lineRect()
{
    // The line is inset 10 on both sides and 1 high on the last row: 300 - 20 = 280 wide at y = 30
    // - 1 = 29. The narrow case gives 40 - 20 = 20 at y = 11.
    QCOMPARE(PZTimelineAttachView::lineRect(QSizeF(300, 30)), QRectF(10, 29, 280, 1));
    QCOMPARE(PZTimelineAttachView::lineRect(QSizeF(40, 12)), QRectF(10, 11, 20, 1));
}

void tst_PZTimelineAttachBar::lineRunsAlongTheBottom()
{
    PZTimelineAttachView bar;
    bar.resize(300, 30);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Empty render flags leave out the window background and the children, so just the bar's own
    // painting lands on the white image.
    bar.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The middle of the line is opaque grey 0.8 on the bottom row; the top row has none.
    const QColor bottom = image.pixelColor(150, 29);
    // Grey 0.8 is 0.8 * 255 = 204. The tolerance of 2 allows for rounding in blending.
    QVERIFY2(qAbs(bottom.red() - 204) <= 2, qPrintable(bottom.name()));
    QVERIFY(image.pixelColor(150, 0) != bottom);
}

void tst_PZTimelineAttachBar::hoverMovesBetweenButtons()
{
    PZStatusItemPopupViewController controller;
    showOffscreen(controller);
    PZTimelineStatusBarView* bar = controller.statusbarView();
    // The constant is the bar's offset from its raised position: -30 is lowered, 0 is fully up.
    QCOMPARE(controller.attachBarBottomConstant(), -30);
    // The pointer is moved by a direct call, so no real mouse event or cursor position is
    // involved.
    bar->pointerMovedTo(centerOf(bar, PZTimelineStatusBarView::Upload));
    QCOMPARE(controller.attachBarBottomConstant(), 0);
    QCOMPARE(controller.attachBar()->tooltipTextField()->text(), "Upload File");
    // Going straight from one button to another changes the tip while the bar stays up.
    bar->pointerMovedTo(centerOf(bar, PZTimelineStatusBarView::Meet));
    QCOMPARE(bar->hoveredButton(), int(PZTimelineStatusBarView::Meet));
    QCOMPARE(controller.attachBar()->tooltipTextField()->text(), "Start Meet");
    // QRect::bottom() is the last row inside the rectangle, so a difference of 1 means that the
    // bars touch without overlapping.
    QCOMPARE(controller.attachBar()->geometry().bottom(), bar->geometry().top() - 1);
}

void tst_PZTimelineAttachBar::leavingLowersTheBarAndKeepsTheTip()
{
    PZStatusItemPopupViewController controller;
    showOffscreen(controller);
    PZTimelineStatusBarView* bar = controller.statusbarView();
    bar->pointerMovedTo(centerOf(bar, PZTimelineStatusBarView::Record));
    // A point outside the bar counts as leaving it: no button is hovered, which reads as -1.
    bar->pointerMovedTo(QPoint(-1, -1));
    QCOMPARE(controller.attachBarBottomConstant(), -30);
    QCOMPARE(bar->hoveredButton(), -1);
    // The text stays, so the tip does not go blank while the bar is going down.
    QCOMPARE(controller.attachBar()->tooltipTextField()->text(), "Record Screen Clip");
    // Raised, the bar ends one row above the status bar. Moved down by 30, its own height, its top
    // meets the status bar's top.
    QCOMPARE(controller.attachBar()->geometry().top(), bar->geometry().top());
}

void tst_PZTimelineAttachBar::clicksReachTheDelegate_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("call");
    QTest::newRow("upload") << int(PZTimelineStatusBarView::Upload) << "upload";
    QTest::newRow("clip") << int(PZTimelineStatusBarView::Clip) << "clip";
    QTest::newRow("record") << int(PZTimelineStatusBarView::Record) << "record";
    QTest::newRow("meet") << int(PZTimelineStatusBarView::Meet) << "meet";
}

void tst_PZTimelineAttachBar::clicksReachTheDelegate()
{
    QFETCH(int, button);
    QFETCH(QString, call);
    Recorder recorder;
    PZStatusItemPopupViewController controller;
    controller.setDelegate(&recorder);
    // click() emits synchronously, so the delegate has been called by the next line and the
    // controller need not be shown.
    controller.statusbarView()->button(button)->click();
    QCOMPARE(recorder.calls, QStringList{call});
}

void tst_PZTimelineAttachBar::closingSlidesTheBarAway()
{
    PZStatusItemPopupViewController controller;
    showOffscreen(controller);
    PZTimelineStatusBarView* bar = controller.statusbarView();
    bar->pointerMovedTo(centerOf(bar, PZTimelineStatusBarView::Clip));
    controller.hideAttachBar();
    // hideAttachBar() only starts the slide. The offset is still 0 right after the call and
    // reaches -30 once the event loop has run the animation.
    QCOMPARE(controller.attachBarBottomConstant(), 0);
    QTRY_COMPARE(controller.attachBarBottomConstant(), -30);
}

QTEST_MAIN(tst_PZTimelineAttachBar)
#include "tst_PZTimelineAttachBar.moc"
