// The control bar of the preview player and the plain pieces under it: the
// time label text, the slider's geometry and drawing, the icons, the picture
// placement.
#include "Capture/MediaPlayer/PZMediaPlayerControllerView.h"
#include "Capture/MediaPlayer/PZMediaPlayerLayer.h"
#include "Capture/MediaPlayer/PZMediaPlayerSlider.h"
#include "Capture/MediaPlayer/PZMediaPlayerSliderCell.h"
#include "Capture/MediaPlayer/PZMediaPlayerTimeText.h"
#include "Capture/MediaPlayer/PZMediaPlayerView.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace {

// The comparison takes in alpha as well as colour, so a white pixel softened at the edge of a
// shape does not count. Points tested with it must lie fully inside the shape.
bool isWhite(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::white);
}

// Only alpha is looked at. A pixel touched even faintly by antialiasing fails, so points expected
// to be clear need to stay off the edges.
bool isClear(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 0;
}

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A QImage made from a size and a format starts with undefined pixels. Without this fill the
    // checks for clear pixels would read leftover memory.
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with _data supplies the rows for the
// test of the same name, which then runs once for each row. No widget is shown here: geometry and
// pictures are asked from static functions, drawing goes into an image, and the slider gets its
// mouse events directly. The tests share no state, so their order does not matter.
class tst_MediaPlayerControls : public QObject {
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();

    void knobRect_data();
    void knobRect();
    void trackRect_data();
    void trackRect();
    void knobAndTrackLineUpOnTheSlider();
    void knobIsShadedTopToBottom();
    void trackInsideTakesTheFill();

    void icons_data();
    void icons();

    void freshBar();
    void setPlayingSwapsIconAndToolTip();
    void barLayout();

    void sliderScrubs_data();
    void sliderScrubs();
    void sliderSetValueIsNoScrub();
    void disabledSliderIgnoresThePointer();

    void videoRect_data();
    void videoRect();
    void controllerFrame_data();
    void controllerFrame();
};

// The text is minutes and seconds, cut down to whole seconds and never split into hours: 6000.5 s
// is 6000 whole seconds, so 100 minutes and 0 seconds. A negative time shows as the start.
void tst_MediaPlayerControls::timeText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");

    QTest::newRow("start") << 0.0 << true << "00:00";
    QTest::newRow("seconds truncate") << 59.99 << true << "00:59";
    QTest::newRow("one minute") << 60.0 << true << "01:00";
    QTest::newRow("an hour is not split off") << 3600.0 << true << "60:00";
    QTest::newRow("75 min 3 s") << 75 * 60 + 3.0 << true << "75:03";
    QTest::newRow("three-digit minutes") << 6000.5 << true << "100:00";
    QTest::newRow("not valid") << 12.0 << false << "--:--";
    // The flag says valid in this row and the next, so the dashes have to come from a check of the
    // number itself.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << true << "--:--";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << true << "--:--";
    QTest::newRow("before the start") << -61.0 << true << "00:00";
}

void tst_MediaPlayerControls::timeText()
{
    // QFETCH looks a column up by the variable's name and type, so both must match the addColumn()
    // calls in the data function.
    QFETCH(double, seconds);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QCOMPARE(PZMediaPlayerTimeText::textForTime(seconds, valid), text);
}

// The knob is 8 by 8 whatever the size of the plain knob, and sits 6 to the right of and 7.5 below
// the plain one's top left corner: (100, 2) gives (106, 9.5). The third row has a plain knob
// smaller than the result, so a knob centred in or clipped to it would fail.
void tst_MediaPlayerControls::knobRect_data()
{
    QTest::addColumn<QRectF>("plain");
    QTest::addColumn<QRectF>("knob");
    QTest::newRow("large plain knob") << QRectF(0, 0, 21, 21) << QRectF(6, 7.5, 8, 8);
    QTest::newRow("moved along") << QRectF(100, 2, 20, 20) << QRectF(106, 9.5, 8, 8);
    QTest::newRow("smaller plain knob") << QRectF(-4, -1, 4, 4) << QRectF(2, 6.5, 8, 8);
}

void tst_MediaPlayerControls::knobRect()
{
    QFETCH(QRectF, plain);
    QFETCH(QRectF, knob);
    QCOMPARE(PZMediaPlayerSliderCell::knobRect(plain), knob);
}

void tst_MediaPlayerControls::trackRect_data()
{
    QTest::addColumn<QRectF>("bar");
    QTest::addColumn<QRectF>("track");
    // (x + 2, y + (y + h)/2 - 8, w - 4, 11): the y of the bar counts twice.
    QTest::newRow("slider of 20") << QRectF(0, 8, 348, 4) << QRectF(2, 6, 344, 11);
    QTest::newRow("at the origin") << QRectF(0, 0, 100, 20) << QRectF(2, 2, 96, 11);
    // This row tells the formula from plain centring: 4 + (4 + 8)/2 - 8 is 2, while halving the
    // height alone would give 4 + 4 - 8, which is 0.
    QTest::newRow("moved bar") << QRectF(10, 4, 50, 8) << QRectF(12, 2, 46, 11);
}

void tst_MediaPlayerControls::trackRect()
{
    QFETCH(QRectF, bar);
    QFETCH(QRectF, track);
    QCOMPARE(PZMediaPlayerSliderCell::trackRect(bar), track);
}

// Knob and track come from separate calculations, so this test ties them together on one slider of
// 348 by 20, the width that barLayout() finds in the control bar.
void tst_MediaPlayerControls::knobAndTrackLineUpOnTheSlider()
{
    PZMediaPlayerSlider slider;
    slider.resize(348, 20);
    slider.setMaxValue(10);
    const QRectF track = PZMediaPlayerSliderCell::trackRect(PZMediaPlayerSliderCell::barRect(QRectF(slider.rect())));
    // At value 0 the plain knob starts at x 0, which leaves the drawn knob at 6. Its centre is at
    // y 7.5 + 4, so 11.5, and the track has to share that line.
    QCOMPARE(slider.knobRect(), QRectF(6, 7.5, 8, 8));
    QCOMPARE(slider.knobRect().center().y(), track.center().y());
    slider.setDoubleValue(10);
    // The plain knob is 20 wide, so at the maximum its left side stands at 348 - 20, and the drawn
    // knob 6 further on.
    QCOMPARE(slider.knobRect(), QRectF(348 - 20 + 6, 7.5, 8, 8));
    slider.setDoubleValue(5);
    // Halfway the plain knob starts at 328 / 2, which is 164. Adding 6 and half of the drawn 8
    // gives 174, the exact middle of the slider.
    QCOMPARE(slider.knobRect().center().x(), 174.0);
    // Both ends of the knob's travel stay on the track.
    QVERIFY(track.left() < 6 && track.right() > 348 - 6);
}

void tst_MediaPlayerControls::knobIsShadedTopToBottom()
{
    QImage image = canvas(40, 40);
    {
        // The painter lives in its own block so that it has finished with the image before any
        // pixel is read.
        QPainter painter(&image);
        PZMediaPlayerSliderCell::drawKnob(painter, QRectF(10, 10, 20, 20));
    }
    // Both samples are in the middle column, one near the top and one near the bottom of the
    // rectangle, which spans y 10 to 30.
    const QColor top = image.pixelColor(20, 11);
    const QColor bottom = image.pixelColor(20, 28);
    QVERIFY(top.alpha() > 150 && bottom.alpha() > 150);
    // The test asks for a clear difference of more than 30 levels and not for exact shades, so the
    // colours may be tuned without touching it. The message prints both values.
    QVERIFY2(top.red() > bottom.red() + 30, qPrintable(QStringLiteral("%1 vs %2").arg(top.red()).arg(bottom.red())));
    // Round: the corners of the rectangle stay clear.
    QVERIFY(isClear(image, 11, 11));
    // In a circle of radius 10 round (20, 20) this pixel is about 12 from the centre, so it is
    // outside, as is its opposite at (11, 11).
    QVERIFY(isClear(image, 28, 28));
    QVERIFY(isClear(image, 5, 20));
}

void tst_MediaPlayerControls::trackInsideTakesTheFill()
{
    QImage image = canvas(100, 20);
    {
        QPainter painter(&image);
        // Pure red makes the caller's brush easy to tell from the dark edge, whose red part is
        // near zero.
        PZMediaPlayerSliderCell::drawBar(painter, QRectF(0, 8, 100, 4), QBrush(QColor(255, 0, 0)));
    }
    // Track (2, 6, 96, 11); inside it the fill, around it the dark edge.
    QCOMPARE(image.pixelColor(50, 11), QColor(255, 0, 0));
    // Row 6 is the first row of the track. A low red value with a high alpha shows that the edge
    // is painted there and that the fill stops short of it.
    const QColor edge = image.pixelColor(50, 6);
    QVERIFY(edge.red() < 40 && edge.alpha() > 150);
    // The track covers rows 6 to 16 and starts at column 2, so rows 3 and 18 and column 0 must
    // stay untouched.
    QVERIFY(isClear(image, 50, 3));
    QVERIFY(isClear(image, 50, 18));
    QVERIFY(isClear(image, 0, 11));
}

// The points are pixel positions in an icon of 18 by 18, the size icons() asks for. Another size
// there would need new points here.
void tst_MediaPlayerControls::icons_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("white");

    // Pause at 18 by 18: bars of 7 with a gap of 4.
    QTest::newRow("pause left bar") << "pause" << QPoint(0, 0) << true;
    QTest::newRow("pause left bar end") << "pause" << QPoint(6, 17) << true;
    // The left bar takes columns 0 to 6, the gap 7 to 10 and the right bar 11 to 17. Testing both
    // sides of each border catches a shift of a single pixel.
    QTest::newRow("pause gap start") << "pause" << QPoint(7, 9) << false;
    QTest::newRow("pause gap end") << "pause" << QPoint(10, 9) << false;
    QTest::newRow("pause right bar") << "pause" << QPoint(11, 9) << true;
    QTest::newRow("pause right edge") << "pause" << QPoint(17, 0) << true;
    // Play points right.
    QTest::newRow("play base") << "play" << QPoint(1, 9) << true;
    // Column 15 is sampled at three heights. Only the middle one is covered, which is what makes
    // the shape narrow towards the right.
    QTest::newRow("play near tip") << "play" << QPoint(15, 9) << true;
    QTest::newRow("play above tip") << "play" << QPoint(15, 2) << false;
    QTest::newRow("play below tip") << "play" << QPoint(15, 15) << false;
    // Rewind: two triangles pointing left.
    QTest::newRow("rewind tip") << "rewind" << QPoint(1, 9) << true;
    QTest::newRow("rewind left corner") << "rewind" << QPoint(1, 1) << false;
    QTest::newRow("rewind right base") << "rewind" << QPoint(16, 2) << true;
    QTest::newRow("rewind between") << "rewind" << QPoint(10, 16) << false;
    // Fast forward: two triangles pointing right.
    QTest::newRow("forward base") << "forward" << QPoint(1, 2) << true;
    // The first three points mirror those of rewind, with x turned into 17 - x: the clear corner
    // (1, 1) becomes (16, 1). A rewind picture returned by mistake would fail here.
    QTest::newRow("forward right corner") << "forward" << QPoint(16, 1) << false;
    QTest::newRow("forward tip") << "forward" << QPoint(16, 9) << true;
    QTest::newRow("forward between") << "forward" << QPoint(8, 16) << false;
}

void tst_MediaPlayerControls::icons()
{
    QFETCH(QString, icon);
    QFETCH(QPoint, point);
    QFETCH(bool, white);
    const QSize size(18, 18);
    QImage image;
    // Any name other than the first three ends in the fast forward branch, so a new icon needs a
    // branch of its own as well as its rows.
    if (icon == QLatin1String("pause"))
        image = PZMediaPlayerControllerView::pauseImage(size);
    else if (icon == QLatin1String("play"))
        image = PZMediaPlayerControllerView::playImage(size);
    else if (icon == QLatin1String("rewind"))
        image = PZMediaPlayerControllerView::rewindImage(size);
    else
        image = PZMediaPlayerControllerView::fastForwardImage(size);
    // The size comes first, since the sample points mean nothing in a picture of another size.
    QCOMPARE(image.size(), size);
    if (white)
        QVERIFY(isWhite(image, point.x(), point.y()));
    else
        QVERIFY(isClear(image, point.x(), point.y()));
}

// The bar brings its own size without a parent or a layout, and shows dashes while no time is
// known.
void tst_MediaPlayerControls::freshBar()
{
    PZMediaPlayerControllerView bar;
    QCOMPARE(bar.size(), QSize(440, 40));
    QCOMPARE(bar.timeLabel()->text(), QStringLiteral("--:--"));
    QCOMPARE(bar.buttonImage(), PZMediaPlayerControllerView::playImage(QSize(18, 18)));
    // The play icon is there from the start, but the tool tip stays empty until setPlaying() has
    // been called once.
    QCOMPARE(bar.playPauseButton()->toolTip(), QString());
}

void tst_MediaPlayerControls::setPlayingSwapsIconAndToolTip()
{
    PZMediaPlayerControllerView bar;
    bar.setPlaying(true);
    QCOMPARE(bar.playPauseButton()->toolTip(), QStringLiteral("Pause"));
    QCOMPARE(bar.buttonImage(), PZMediaPlayerControllerView::pauseImage(QSize(18, 18)));
    // This reads the picture back from the button, so buttonImage() cannot drift from what is
    // really shown. The conversion is needed because images of different formats never compare
    // equal.
    QCOMPARE(bar.playPauseButton()->icon().pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             PZMediaPlayerControllerView::pauseImage(QSize(18, 18)));
    bar.setPlaying(false);
    // Going back to not playing gives "Play" and not the empty tool tip of a fresh bar.
    QCOMPARE(bar.playPauseButton()->toolTip(), QStringLiteral("Play"));
    QCOMPARE(bar.buttonImage(), PZMediaPlayerControllerView::playImage(QSize(18, 18)));
}

// With 46 free on both sides the slider is 440 - 92, so 348 wide. It ends at 394, and the label
// starts 5 further on at 399.
void tst_MediaPlayerControls::barLayout()
{
    PZMediaPlayerControllerView bar;
    const QRect button = bar.playPauseButton()->geometry();
    const QRect slider = bar.timeSlider()->geometry();
    const QRect label = bar.timeLabel()->geometry();
    QCOMPARE(button, QRect(20, 11, 18, 18));
    // Centred slider: its right end lies as far from the bar's edge as its left end.
    QCOMPARE(slider.left(), 46);
    // The sum of x and width is used because QRect::right() gives the last pixel inside, which is
    // one less.
    QCOMPARE(440 - (slider.x() + slider.width()), 46);
    QCOMPARE(slider.center().y(), button.center().y());
    QCOMPARE(label.x(), slider.x() + slider.width() + 5);
    QCOMPARE(label.center().y(), slider.center().y());
    // A label narrower than its size hint would cut off the text.
    QVERIFY(label.width() >= bar.timeLabel()->sizeHint().width());
}

void tst_MediaPlayerControls::sliderScrubs_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<double>("value");
    // 120 wide, 20 high: the knob's centre travels from 10 to 110 over 0..50.
    QTest::newRow("left end") << 10 << 0.0;
    // Unlimited, x 2 would give (2 - 10) / 100 * 50, which is -4. The value has to stop at 0
    // instead, and at 50 on the other side, where x 119 would give 54.5.
    QTest::newRow("before the left end") << 2 << 0.0;
    QTest::newRow("middle") << 60 << 25.0;
    QTest::newRow("right end") << 110 << 50.0;
    QTest::newRow("past the right end") << 119 << 50.0;
}

void tst_MediaPlayerControls::sliderScrubs()
{
    QFETCH(int, x);
    QFETCH(double, value);
    PZMediaPlayerSlider slider;
    slider.resize(120, 20);
    slider.setMaxValue(50);
    // The spy is set up before the press, so the count starts from zero and holds only what the
    // pointer causes.
    QSignalSpy scrubbed(&slider, &PZMediaPlayerSlider::scrubbed);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 10));
    // The press alone scrubs, without waiting for a move or a release.
    QCOMPARE(scrubbed.count(), 1);
    QCOMPARE(slider.doubleValue(), value);
    // Dragging keeps scrubbing.
    QTest::mouseMove(&slider, QPoint(60, 10));
    QCOMPARE(slider.doubleValue(), 25.0);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(60, 10));
    // The release may or may not count as a scrub of its own, so only a lower limit is checked. In
    // the middle row the pointer never leaves its value, and the count must still grow.
    QVERIFY(scrubbed.count() >= 2);
}

// The scrubbed signal is kept for the pointer. The setters limit the value to the range without
// sending it: with a maximum of 2, a value of 7 becomes 2.
void tst_MediaPlayerControls::sliderSetValueIsNoScrub()
{
    PZMediaPlayerSlider slider;
    QSignalSpy scrubbed(&slider, &PZMediaPlayerSlider::scrubbed);
    QCOMPARE(slider.maxValue(), 1.0);
    slider.setMaxValue(2);
    slider.setDoubleValue(1.5);
    QCOMPARE(slider.doubleValue(), 1.5);
    slider.setDoubleValue(7);
    QCOMPARE(slider.doubleValue(), 2.0);
    // A shorter movie pulls the value in.
    slider.setMaxValue(1);
    QCOMPARE(slider.doubleValue(), 1.0);
    // The player moves the slider along during playback, and a scrub pauses the movie. A setter
    // that sent the signal would mix up the two.
    QCOMPARE(scrubbed.count(), 0);
}

void tst_MediaPlayerControls::disabledSliderIgnoresThePointer()
{
    PZMediaPlayerSlider slider;
    slider.resize(120, 20);
    slider.setMaxValue(50);
    slider.setEnabled(false);
    QSignalSpy scrubbed(&slider, &PZMediaPlayerSlider::scrubbed);
    // The same position would give 25 on an enabled slider, so a value of 0 shows that the click
    // had no effect.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(60, 10));
    QCOMPARE(scrubbed.count(), 0);
    QCOMPARE(slider.doubleValue(), 0.0);
}

// Fitting takes the smaller of the two scales and filling the larger. For 320 by 240 in 800 by 400
// these are 5/3 and 2.5, so fitting gives a width of 1600/3 with equal strips at the sides, and
// filling gives 800 by 600 with 100 cut off above and below.
void tst_MediaPlayerControls::videoRect_data()
{
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<int>("gravity");
    QTest::addColumn<QRectF>("expected");
    const QRectF bounds(0, 0, 800, 400);
    QTest::newRow("fit, wide view") << QSizeF(320, 240) << int(PZMediaPlayerLayer::ResizeAspect)
                                    << QRectF(400 - 800.0 / 3, 0, 1600.0 / 3, 400);
    QTest::newRow("fill, wide view") << QSizeF(320, 240) << int(PZMediaPlayerLayer::ResizeAspectFill) << QRectF(0, -100, 800, 600);
    QTest::newRow("stretch") << QSizeF(320, 240) << int(PZMediaPlayerLayer::Resize) << bounds;
    QTest::newRow("fit, tall picture") << QSizeF(100, 400) << int(PZMediaPlayerLayer::ResizeAspect) << QRectF(350, 0, 100, 400);
    QTest::newRow("fit, same shape") << QSizeF(400, 200) << int(PZMediaPlayerLayer::ResizeAspect) << bounds;
    // A default QSizeF is not a valid size, so there is no shape to keep and the whole bounds come
    // back.
    QTest::newRow("no picture yet") << QSizeF() << int(PZMediaPlayerLayer::ResizeAspect) << bounds;
}

void tst_MediaPlayerControls::videoRect()
{
    QFETCH(QSizeF, frame);
    QFETCH(int, gravity);
    QFETCH(QRectF, expected);
    // The bounds repeat those of the data function, and both have to change together.
    const QRectF rect = PZMediaPlayerLayer::videoRect(frame, QRectF(0, 0, 800, 400), PZMediaPlayerLayer::VideoGravity(gravity));
    // Thirds have no exact binary form, so each side is compared with a small tolerance.
    QVERIFY2(qAbs(rect.x() - expected.x()) < 1e-6 && qAbs(rect.y() - expected.y()) < 1e-6 && qAbs(rect.width() - expected.width()) < 1e-6
                 && qAbs(rect.height() - expected.height()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
}

void tst_MediaPlayerControls::controllerFrame_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("frame");
    // 440 by 40, centred, its bottom 40 above the view's bottom.
    QTest::newRow("save window") << QSize(800, 500) << QRect(180, 420, 440, 40);
    // The free width is 49, and half of it is cut down to 24. Downwards, 120 - 40 - 40 leaves 40.
    QTest::newRow("smallest fitting view") << QSize(489, 120) << QRect(24, 40, 440, 40);
}

void tst_MediaPlayerControls::controllerFrame()
{
    QFETCH(QSize, view);
    QFETCH(QRect, frame);
    QCOMPARE(PZMediaPlayerView::controllerFrame(view), frame);
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_MediaPlayerControls)
#include "tst_MediaPlayerControls.moc"
