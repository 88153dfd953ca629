// Busy cover, progress bar, circular overlay, countdown, waveform and crop indicator.
#include "../PictureViews/ReferenceImage.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/CircleCounterViewDelegate.h"
#include "Helpers/Views/CircleDownCounter.h"
#include "Helpers/Views/OWProgressOverlayView.h"
#include "Helpers/Views/PZIndicatorView.h"
#include "Helpers/Views/PZProgressBarView.h"
#include "Helpers/Views/PZProgressCoverView.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Views/WZSiriWaveformView.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Stands in for the owner of a countdown: it counts how often the end is reported and, unless told
// otherwise, takes the view away as an owner would.
class CountingDelegate : public CircleCounterViewDelegate {
public:
    void counterDownFinished(CircleCounterView* view) override
    {
        ++finished;
        if (removes && view) {
            // Detaching takes the view out of its parent at once, while deleteLater puts off the
            // deletion to the event loop. The view is the caller here, so deleting it directly
            // would pull it away under its own running code.
            view->setParent(nullptr);
            view->deleteLater();
        }
    }
    int finished = 0;
    // Set to false where the test goes on using the view and leaves its deletion to the parent.
    bool removes = true;
};

// The size is given in pixels, not points, so the glyphs do not scale with the screen's resolution
// and can be compared with stored pictures.
QFont monoFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

class tst_ProgressViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void coverPlacesSpinner();
    void coverSpinsItsOwnSpinnerWhileShown();
    void coverSwallowsMouse();
    void coverFollowsParentSize();

    void barFillWidth_data();
    void barFillWidth();

    void overlayProgress();
    void overlayRadii_data();
    void overlayRadii();
    void overlayKeepsOneTimer();

    void countdownPlacement();
    void countdownCountsWholeSeconds();
    void countdownInTenths();
    void countdownOfUnevenStepsEnds_data();
    void countdownOfUnevenStepsEnds();
    void countdownStepForShortTimes();
    void countdownIgnoresBadStarts();
    void countdownRestartReplacesClocks();
    void arcRadiusNeverNegative_data();
    void arcRadiusNeverNegative();
    void countdownLooks_data();
    void countdownLooks();

    void waveform();
    void indicatorPaintsOnlyTheFrame();
};

void tst_ProgressViews::initTestCase()
{
    // Fixes the default font, so that text in the widgets does not follow the desktop's settings.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
}

void tst_ProgressViews::coverPlacesSpinner()
{
    QWidget window;
    window.resize(400, 300);
    std::unique_ptr<PZProgressCoverView> plain(PZProgressCoverView::progressCoverViewWithFrame(window.rect()));
    // The 60 by 60 square is centred: (400 - 60) / 2 = 170 and (300 - 60) / 2 = 120.
    QCOMPARE(plain->progressIndicatorFrame(), QRectF(170, 120, 60, 60));
    // The cover's own spinner is in place before anyone hands one in.
    auto* own = qobject_cast<PZSpinningIndicatorView*>(plain->progressIndicator());
    QVERIFY(own);
    QCOMPARE(own->geometry(), QRect(170, 120, 60, 60));
    auto* spinner = new QWidget;
    plain->setProgressIndicator(spinner);
    QCOMPARE(spinner->geometry(), QRect(170, 120, 60, 60));
    // A new frame must move the spinner that was handed in as well. At this size the square is 40
    // wide: (600 - 40) / 2 = 280 and (400 - 40) / 2 = 180.
    plain->setFrame(QRect(0, 0, 600, 400));
    QCOMPARE(spinner->geometry(), QRect(280, 180, 40, 40));

    // With a message the places are measured from the bottom, while Qt measures from the top, so y
    // is height - bottom - own height: 300 - 142 - 40 = 118 for the spinner and 300 - 120 - 20 =
    // 160 for the label.
    PZProgressCoverView withMessage(window.rect(), "Please wait");
    // From the bottom: spinner at (180, 142), label 20 high at y = 120.
    QCOMPARE(withMessage.progressIndicatorFrame(), QRectF(180, 300 - 142 - 40, 40, 40));
    QVERIFY(withMessage.messageTextField());
    QCOMPARE(withMessage.messageTextField()->geometry().y(), 300 - 120 - 20);
    QCOMPARE(withMessage.messageTextField()->height(), 20);
    // Plain text keeps a message that happens to contain markup from being rendered as rich text.
    QCOMPARE(withMessage.messageTextField()->textFormat(), Qt::PlainText);
}

void tst_ProgressViews::coverSpinsItsOwnSpinnerWhileShown()
{
    QWidget window;
    window.resize(400, 300);
    PZProgressCoverView* cover = PZProgressCoverView::progressCoverViewWithFrame(window.rect());
    auto* spinner = qobject_cast<PZSpinningIndicatorView*>(cover->progressIndicator());
    QVERIFY(spinner);
    QCOMPARE(spinner->color(), QColor(Qt::black));
    QCOMPARE(spinner->lineLength(), 7.0);
    QCOMPARE(spinner->lineWidth(), 2.0);
    QCOMPARE(spinner->lineCount(), 12);
    QCOMPARE(spinner->innerMargin(), 6.0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The cover is made without a parent and becomes a child of the window only here.
    cover->startAnimationForView(&window);
    QTRY_VERIFY(spinner->isAnimating());
    // Black spokes on the veil, within the 60 by 60 square.
    const QImage shot = window.grab().toImage();
    // Counts the pixels darker than mid-grey in the spinner's square, x 170 to 229 and y 120 to
    // 179. The bound of 20 only asks that spokes are painted at all, since their exact look
    // changes while they turn.
    int dark = 0;
    for (int y = 120; y < 180; ++y)
        for (int x = 170; x < 230; ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    cover->stopAnimation();
    QTRY_VERIFY(!spinner->isAnimating());
    // Stopping has detached the cover from the window, so the window no longer deletes it and the
    // test must.
    delete cover;
}

void tst_ProgressViews::coverSwallowsMouse()
{
    QWidget window;
    window.resize(400, 300);
    auto* button = new QPushButton("Below", &window);
    button->setGeometry(10, 10, 100, 30);
    QSignalSpy clicks(button, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    PZProgressCoverView* cover = PZProgressCoverView::progressCoverViewWithFrame(window.rect());
    cover->startAnimationForView(&window);
    // QTest sends events straight to the widget it is given, without looking for what lies on top.
    // Asking childAt for the target is what makes the click land where a user's click would; (20,
    // 20) is also inside the button.
    QCOMPARE(window.childAt(20, 20), cover);
    QTest::mouseClick(window.childAt(20, 20), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks.count(), 0);

    cover->stopAnimation();
    QCOMPARE(cover->parentWidget(), nullptr);
    // The same button answers once the cover is gone, which shows that the zero above came from
    // the cover and not from a button that never worked.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    delete cover;
}

void tst_ProgressViews::coverFollowsParentSize()
{
    QWidget window;
    window.resize(400, 300);
    PZProgressCoverView* cover = PZProgressCoverView::progressCoverViewWithFrame(window.rect());
    // Started before the window is shown and never stopped, so the cover is still the window's
    // child at the end and is deleted with it.
    cover->startAnimationForView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(600, 400);
    // Polled, because the cover can follow only once the window's resize has been delivered.
    QTRY_COMPARE(cover->geometry(), QRect(0, 0, 600, 400));
    QCOMPARE(cover->progressIndicatorFrame(), QRectF(280, 180, 40, 40));
}

void tst_ProgressViews::barFillWidth_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<qreal>("width");
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("half") << 0.5 << 100.0;
    // Worked out for the 200 wide bar of the test: 0.333 x 200 = 66.6, rounded to the whole width
    // 67.
    QTest::newRow("third rounds") << 0.333 << 67.0;
    // 1.5 x 200 = 300, wider than the bar itself: the target width is not cut off at the bar's
    // end.
    QTest::newRow("not clamped") << 1.5 << 300.0;
}

void tst_ProgressViews::barFillWidth()
{
    QFETCH(double, progress);
    QFETCH(qreal, width);
    PZProgressBarView bar;
    bar.resize(200, 6);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setProgress(progress);
    // The target has its final value as soon as the progress is set, while fillWidth travels
    // there, so only the second comparison has to wait.
    QCOMPARE(bar.targetFillWidth(), width);
    // The width change animates, then settles.
    QTRY_COMPARE(bar.fillWidth(), width);
}

void tst_ProgressViews::overlayProgress()
{
    OWProgressOverlayView overlay;
    QCOMPARE(overlay.state(), int(OWProgressOverlayView::Opening));

    overlay.setProgress(0.4);
    QCOMPARE(overlay.state(), int(OWProgressOverlayView::InProgress));
    // The count of redraw requests is the probe here: it tells a call that did nothing from one
    // that set the same state again.
    const int redraws = overlay.redrawRequests();
    overlay.setProgress(0.4);  // the same value: nothing at all
    QCOMPARE(overlay.redrawRequests(), redraws);

    overlay.setProgress(1.2);  // stored as 1, no finishing animation
    QCOMPARE(overlay.progress(), 1.0);
    QVERIFY(!overlay.isAnimating());
    QCOMPARE(overlay.state(), int(OWProgressOverlayView::InProgress));

    // Going back to 0.5 first is needed, because the progress is already 1 and setting an equal
    // value is ignored.
    overlay.setProgress(0.5);
    overlay.setTriggersDownloadDidFinishAnimationAutomatically(false);
    const int before = overlay.redrawRequests();
    overlay.setProgress(1.0);
    QVERIFY(!overlay.isAnimating());
    // With the automatic finish turned off, reaching 1 does not even ask for a redraw; the finish
    // is left to whoever calls for it.
    QCOMPARE(overlay.redrawRequests(), before);

    overlay.setProgress(0.5);
    overlay.setTriggersDownloadDidFinishAnimationAutomatically(true);
    // Reaching exactly 1 with the automatic finish on starts the closing animation, unlike the 1.2
    // above, which was only stored as 1.
    overlay.setProgress(1.0);
    QVERIFY(overlay.isAnimating());
    QCOMPARE(overlay.state(), int(OWProgressOverlayView::Finishing));
    QTRY_COMPARE(overlay.animationProggress(), 1.0);
    QVERIFY(!overlay.isAnimating());
}

void tst_ProgressViews::overlayRadii_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("animation");
    QTest::addColumn<double>("outer");
    // 200 by 100: r0 = 50 x 0.7 = 35.
    QTest::newRow("closed") << 0 << 0.0 << 0.0;
    // Half way through opening, the radius is half of its full size: 35 x 0.5 = 17.5.
    QTest::newRow("opening half") << 0 << 0.5 << 17.5;
    QTest::newRow("in progress") << 1 << 0.0 << 35.0;
    // About 141.42, the width over the square root of two. The root is written as a float and then
    // widened on purpose: the double value would differ by about 2.4e-6 in the result, more than
    // the 1e-6 the test allows.
    QTest::newRow("finished") << 2 << 1.0 << 200 / double(1.4142135f);
}

void tst_ProgressViews::overlayRadii()
{
    QFETCH(int, state);
    QFETCH(double, animation);
    QFETCH(double, outer);
    OWProgressOverlayView overlay;
    overlay.resize(200, 100);
    // Chosen so that one step of 0.04 seconds brings the animation exactly to the wanted value:
    // for 0.5 the duration is 0.08 and 0.04 / 0.08 = 0.5. It has to be set before the step is
    // taken.
    overlay.setStateChangeAnimationDuration(animation > 0 ? 0.04 / animation : 1000);
    if (state == 1)
        overlay.setProgress(0.5);
    if (state == 2)
        overlay.displayOperationDidFinishAnimation();
    if (animation > 0)
        overlay.update();
    QVERIFY(qAbs(overlay.outerRadius() - outer) < 1e-6);
    // A ratio above 1 would put the inner circle outside the outer one, so 1.7 is stored as 1.
    overlay.setInnerRadiusRatio(1.7);
    QCOMPARE(overlay.innerRadiusRatio(), 1.0);
}

void tst_ProgressViews::overlayKeepsOneTimer()
{
    OWProgressOverlayView overlay;
    // The second animation begins while the first has only just started, the moment at which two
    // clocks could end up running side by side.
    overlay.displayOperationWillTriggerAnimation();
    overlay.displayOperationDidFinishAnimation();
    QTRY_COMPARE(overlay.animationProggress(), 1.0);
    QVERIFY(!overlay.isAnimating());
    // No earlier clock goes on redrawing after the end.
    const int redraws = overlay.redrawRequests();
    // Long enough for a clock left running to tick and raise the redraw count.
    QTest::qWait(200);
    QCOMPARE(overlay.redrawRequests(), redraws);
    // The clock is the view's own child: an animation started anew reuses it.
    QCOMPARE(overlay.findChildren<QTimer*>().size(), 1);
}

void tst_ProgressViews::countdownPlacement()
{
    QWidget view;
    view.resize(400, 300);
    // Without a size the view is 44 by 44 and centred: (400 - 44) / 2 = 178 and (300 - 44) / 2 =
    // 128.
    CircleCounterView* counter = CircleDownCounter::showCircleDownWithSeconds(4, &view);
    QCOMPARE(counter->geometry(), QRect(178, 128, 44, 44));
    QCOMPARE(CircleDownCounter::circleViewInView(&view), counter);
    // A second one replaces the first.
    QPointer<CircleCounterView> first = counter;
    CircleCounterView* second = CircleDownCounter::showCircleDownWithSeconds(4, &view, QSizeF(100, 80), 1);
    // The lookup must give the new view at once, even though the old one may go only when the
    // event loop runs, which is why its end is polled.
    QCOMPARE(CircleDownCounter::circleViewInView(&view), second);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(second->geometry(), QRect(150, 110, 100, 80));
}

void tst_ProgressViews::countdownCountsWholeSeconds()
{
    QWidget view;
    view.resize(200, 200);
    // The QPointer turns null when the view is destroyed. The test sets no delegate and deletes
    // nothing, so the view has to go by itself at the end.
    QPointer<CircleCounterView> counter = CircleDownCounter::showCircleDownWithSeconds(3, &view, QSizeF(120, 120));
    QCOMPARE(counter->remainingTime(), 2.0f);  // one step at once
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(counter.isNull(), 5000);
    // Two seconds are left after the first step, so the view must not vanish much sooner; 1800 ms
    // leaves room for coarse timers.
    QVERIFY(clock.elapsed() >= 1800);
    QVERIFY(CircleDownCounter::circleViewInView(&view) == nullptr);
}

void tst_ProgressViews::countdownInTenths()
{
    QWidget view;
    view.resize(200, 200);
    CountingDelegate delegate;
    // The last argument 1 selects tenths: the text gets one decimal and the first step takes 0.5
    // to 0.4.
    CircleCounterView* counter = CircleDownCounter::showCircleDownWithSeconds(0.5f, &view, QSizeF(120, 120), 1);
    counter->setDelegate(&delegate);
    QCOMPARE(counter->timeFormatString(), QString("%.1f"));
    QVERIFY(qAbs(counter->remainingTime() - 0.4f) < 1e-5);
    QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 3000);
    // Time enough for another tenth to pass, in which a clock still running would report the end
    // again.
    QTest::qWait(100);
    QCOMPARE(delegate.finished, 1);  // told once, since it removed the view
}

// None of these times is a whole number of steps, so the remaining time jumps over zero instead of
// meeting it: 0.25 goes to 0.15, 0.05 and -0.05. A countdown that waited for exactly zero would
// never report its end.
void tst_ProgressViews::countdownOfUnevenStepsEnds_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<float>("interval");
    QTest::newRow("0.25 in tenths") << 0.25f << 0.1f;
    QTest::newRow("1.5 in seconds") << 1.5f << 1.0f;
    QTest::newRow("0.7 in thirds") << 0.7f << 0.3f;
}

void tst_ProgressViews::countdownOfUnevenStepsEnds()
{
    QFETCH(float, seconds);
    QFETCH(float, interval);
    QWidget view;
    CountingDelegate delegate;
    auto* counter = new CircleCounterView(QRect(0, 0, 120, 120), &view);
    counter->setDelegate(&delegate);
    counter->startWithSeconds(seconds, interval);
    QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 4000);
}

void tst_ProgressViews::countdownStepForShortTimes()
{
    CircleCounterView counter;
    // The interval is longer than the whole countdown, so it cannot serve as the step. The step
    // becomes 0.05, which makes ten steps of the 0.5 seconds.
    counter.startWithSeconds(0.5f, 1.0f);
    QVERIFY(qAbs(counter.step() - 0.05f) < 1e-6);
    counter.stop();
}

void tst_ProgressViews::countdownIgnoresBadStarts()
{
    QWidget view;
    view.resize(200, 200);
    // With the last argument 4 the view is still created and returned, but it does not run, and
    // its remaining time is 20 and not the 3 that was asked for.
    CircleCounterView* neverStarted = CircleDownCounter::showCircleDownWithSeconds(3, &view, QSizeF(120, 120), 4);
    QVERIFY(!neverStarted->isRunning());
    QCOMPARE(neverStarted->remainingTime(), 20.0f);
    CircleCounterView counter;
    // Zero and negative times are turned down without starting a clock.
    counter.startWithSeconds(0);
    counter.startWithSeconds(-2);
    QVERIFY(!counter.isRunning());
}

void tst_ProgressViews::countdownRestartReplacesClocks()
{
    QWidget view;
    CountingDelegate delegate;
    delegate.removes = false;
    auto* counter = new CircleCounterView(QRect(0, 0, 120, 120), &view);
    counter->setDelegate(&delegate);
    counter->startWithSeconds(2, 0.1f);
    counter->startWithSeconds(2, 0.1f);
    // In 550 ms one clock leaves about 1.5 of the 2 seconds and two clocks about 1.0. The bound of
    // 1.2 lies between them and allows for a step or two more.
    QTest::qWait(550);
    // One clock: about five steps gone, not ten.
    QVERIFY2(counter->remainingTime() > 1.2f, qPrintable(QString::number(counter->remainingTime())));
    counter->stop();
}

// The rows agree with (width - border) / 2 - 45, held at 0 from below: 200 gives 97 - 45 = 52, 96
// gives exactly 0, and 44 would give 19 - 45 = -26 but must give 0.
void tst_ProgressViews::arcRadiusNeverNegative_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<double>("border");
    QTest::addColumn<float>("radius");
    QTest::newRow("large") << qreal(200) << 6.0 << 52.0f;
    QTest::newRow("just enough") << qreal(96) << 6.0 << 0.0f;
    QTest::newRow("default size") << qreal(44) << 6.0 << 0.0f;
    QTest::newRow("recorder line") << qreal(300) << 10.0 << 100.0f;
}

void tst_ProgressViews::arcRadiusNeverNegative()
{
    QFETCH(qreal, width);
    QFETCH(double, border);
    QFETCH(float, radius);
    QCOMPARE(CircleCounterView::arcRadius(width, border), radius);
}

void tst_ProgressViews::countdownLooks_data()
{
    QTest::addColumn<float>("remaining");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("incre");
    // The name picks the stored picture that the drawing is compared with.
    QTest::addColumn<QString>("name");
    // A 4-second countdown as the recorder restyles it.
    QTest::newRow("start") << 3.0f << 1 << false << "countdown-start";
    QTest::newRow("half way") << 2.0f << 15 << false << "countdown-half";
    // Differs from the row above only in the direction of the arc, so the two pictures show what
    // that switch alone changes.
    QTest::newRow("half way growing") << 2.0f << 15 << true << "countdown-half-growing";
}

void tst_ProgressViews::countdownLooks()
{
    QFETCH(float, remaining);
    QFETCH(int, segment);
    QFETCH(bool, incre);
    QFETCH(QString, name);
    CircleCounterView::Appearance appearance;
    appearance.numberColor = Qt::white;
    appearance.circleColor = Qt::white;
    appearance.circleBorderWidth = 10;
    appearance.numberFont = monoFont(60);
    appearance.circleIncre = incre;
    appearance.remainingTime = remaining;
    appearance.segment = segment;
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and whatever the drawing leaves untouched would differ
    // from run to run.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for the comparison.
        QPainter painter(&image);
        CircleCounterView::drawCounter(painter, QRectF(0, 0, 200, 200), appearance);
    }
    const QString problem = ReferenceImage::compare(image, RAVELO_TEST_DATA_DIR, name);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The view itself draws the same at its start.
    if (name == "countdown-start") {
        QWidget parent;
        parent.resize(200, 200);
        CircleCounterView* view = CircleDownCounter::showCircleDownWithSeconds(4, &parent, QSizeF(200, 200));
        // Stopped at once, so that no tick can change the time or the segment before the picture
        // is taken. Starting has already taken the first step, from 4 to 3.
        view->stop();
        view->setNumberColor(Qt::white);
        view->setCircleColor(Qt::white);
        view->setCircleBorderWidth(10);
        view->setNumberFont(monoFont(60));
        QCOMPARE(view->segment(), 1);
        QCOMPARE(view->remainingTime(), 3.0f);
        // The widget is held to the same stored picture as drawCounter, so the two ways of drawing
        // cannot drift apart.
        const QString again = ReferenceImage::compare(ReferenceImage::render(*view), RAVELO_TEST_DATA_DIR, name);
        QVERIFY2(again.isEmpty(), qPrintable(again));
    }
}

void tst_ProgressViews::waveform()
{
    WZSiriWaveformView wave;
    QCOMPARE(wave.numberOfWaves(), quint64(5));
    // Idle: flat lines across the middle.
    for (const QPointF& p : wave.wavePoints(0, 100, 100))
        QVERIFY(qAbs(p.y() - 50) < 1e-9);

    // Silence still leaves a small amplitude of 0.01, and each update moves the phase by -0.15.
    // The expected values are floats widened to double, because plain 0.01 differs from them by
    // more than QCOMPARE accepts.
    wave.updateWithLevel(0);
    QCOMPARE(wave.amplitude(), double(0.01f));
    QCOMPARE(wave.phase(), double(-0.15f));

    wave.updateWithLevel(0.8);
    // Half way across, the sine's argument is 2 pi x 0.5 x 1.5 plus the phase. Taking that product
    // away from pi / 2 leaves exactly pi / 2 there.
    wave.setPhase(M_PI / 2 - 2 * M_PI * 0.5 * 1.5);  // the sine at its top in the middle
    const QList<QPointF> points = wave.wavePoints(0, 100, 100);
    const QPointF middle = points.at(10);  // x = 50
    QCOMPARE(middle.x(), 50.0);
    // The peak is 0.8 x 46 = 36.8 above the middle line, not 0.8 x 50 = 40.
    QVERIFY(qAbs((50 - middle.y()) - 36.8) < 1e-3);
    // At x = 0 the argument is the phase alone, pi / 2 - 1.5 pi = -pi, where the sine is zero.
    QVERIFY(qAbs(points.first().y() - 50) < 1e-9);
    wave.setNumberOfWaves(0);
    QVERIFY(wave.wavePoints(0, 100, 100).isEmpty());
}

void tst_ProgressViews::indicatorPaintsOnlyTheFrame()
{
    PZIndicatorView indicator(QRect(0, 0, 200, 100));
    const QImage image = ReferenceImage::render(indicator);
    const QRgb orange = PZIndicatorView::frameColor().rgba();
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The frame is 2 pixels wide on every side, so in a width of 200 it covers x 0, 1, 198
            // and 199. All other pixels must stay fully transparent, not merely look empty.
            const bool frame = x < 2 || y < 2 || x >= 198 || y >= 98;
            QCOMPARE(image.pixel(x, y), frame ? orange : QRgb(0));
        }
    }
}

// QTEST_MAIN sets up the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ProgressViews)
#include "tst_ProgressViews.moc"
