// The preview player against real movies made by ffmpeg, decoded by the
// platform's media back end and shown on a real display.
#include "Capture/MediaPlayer/PZMediaPlayerControllerView.h"
#include "Capture/MediaPlayer/PZMediaPlayerLayer.h"
#include "Capture/MediaPlayer/PZMediaPlayerSlider.h"
#include "Capture/MediaPlayer/PZMediaPlayerView.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "MovieFixture.h"
#include "Support/PlayerWindow.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The waits below end as soon as their condition holds, so a generous limit costs time only when a
// test fails.
constexpr int kLoadTimeout = MovieFixture::kLoadTimeout;

}  // namespace

// The movies are made once for the whole run, while init() and cleanup() give every test and every
// data row a fresh window with a fresh view. Opening is asynchronous: openFile() returns at once,
// the verdict comes through playableChanged, and the controls become usable after that. The tests
// therefore wait on conditions, and go through openAndWait() where they need a loaded movie.
class tst_MediaPlayerView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opening_data();
    void opening();
    void playAdvancesAndSeekIsToTheWholeSecond();
    void buttonAtTheEndStartsAgain();
    void scrubbingWhilePlayingPausesAtTheNewPlace();
    void reopeningKeepsPlayerAndLayer();
    void soundOnlyPlays();
    void goneBeforeTheFileIsRead();
    void scalingModeSetsTheGravity_data();
    void scalingModeSetsTheGravity();
    void fillsItsSuperview();

private:
    QString path(const QString& name) const { return m_movies.path(name); }
    // False once the test has failed: what follows would use a player that never loaded.
    [[nodiscard]] bool openAndWait(const QString& name, bool expectPlayable = true);
    void waitReady();

    MovieFixture m_movies;
    // Declared after the movies, so the window is destroyed before the fixture that made them.
    std::unique_ptr<QWidget> m_window;
    // A plain pointer that owns nothing. It is valid from init() until cleanup(), or until a test
    // deletes the view itself and sets it to null.
    PZMediaPlayerView* m_view = nullptr;
};

void tst_MediaPlayerView::initTestCase()
{
    // If this fails, Qt Test runs none of the test functions, which would have no files to open.
    QVERIFY(m_movies.make());
}

void tst_MediaPlayerView::init()
{
    m_window = PlayerWindow::make(&m_view);
    m_window->show();
    // Several tests ask isVisible() or grab the picture, so the window has to be on the display
    // before they begin.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MediaPlayerView::cleanup()
{
    m_window.reset();
    // The window is gone by now, and a pointer left over would dangle until the next init().
    m_view = nullptr;
}

// The play button is enabled once the movie is ready, which makes it the sign to wait for. On a
// timeout the macro leaves only this function, so the caller goes on with the test already marked
// as failed.
void tst_MediaPlayerView::waitReady()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_view->controllerView()->playPauseButton()->isEnabled(), kLoadTimeout);
}

bool tst_MediaPlayerView::openAndWait(const QString& name, bool expectPlayable)
{
    PlayerWindow::openAndWait(m_view, path(name), kLoadTimeout, expectPlayable);
    // A check that fails inside the helper cannot end the calling test. The result passes the
    // failure on, so that the test can return by itself.
    return !QTest::currentTestFailed();
}

// Each row gives the verdict expected from playableChanged, whether a picture appears, and whether
// the message about an unavailable preview shows. Sound alone is playable without a picture.
void tst_MediaPlayerView::opening_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("unavailableShown");

    QTest::newRow("movie") << "movie.mov" << true << true << false;
    QTest::newRow("sound only") << "sound.m4a" << true << false << false;
    QTest::newRow("truncated movie") << "truncated.mov" << false << false << true;
    QTest::newRow("protected movie") << "protected.mp4" << false << false << true;
    QTest::newRow("text named .mp4") << "notes.mp4" << false << false << true;
    // A file that cannot be read stops the spinner and shows nothing.
    QTest::newRow("missing file") << "gone.mov" << false << false << false;
}

void tst_MediaPlayerView::opening()
{
    QFETCH(QString, file);
    QFETCH(bool, playable);
    QFETCH(bool, picture);
    QFETCH(bool, unavailableShown);

    // Before any file is opened the spinner already runs and the button is disabled.
    QVERIFY(m_view->spinner()->isVisible());
    QVERIFY(m_view->spinner()->isAnimating());
    QVERIFY(!m_view->controllerView()->playPauseButton()->isEnabled());

    // The spy must exist before openFile(), or an early signal would be missed.
    QSignalSpy playableSpy(m_view, &PZMediaPlayerView::playableChanged);
    const QUrl url = QUrl::fromLocalFile(path(file));
    // The result is false for the good movie as well, so it says nothing about whether the file
    // can be played.
    QCOMPARE(m_view->openFile(url, 1), false);
    QCOMPARE(m_view->contentURL(), url);
    QCOMPARE(m_view->duration(), 0.0);
    QCOMPARE(m_view->controllerView()->timeLabel()->text(), QStringLiteral("--:--"));
    // No signal may come from inside openFile(). The verdict arrives later, from the event loop
    // that the next wait runs.
    QCOMPARE(playableSpy.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(playableSpy.count(), 1, kLoadTimeout);
    QCOMPARE(playableSpy.first().first().toBool(), playable);
    QCOMPARE(m_view->isPlayable(), playable);

    if (playable) {
        // The verdict and the readiness of the controls are separate steps, so the duration is
        // read only after this second wait.
        waitReady();
        // The movie and the sound are both about 2 s long. The tolerance allows for a length that
        // is not exact.
        QVERIFY(qAbs(m_view->duration() - 2.0) < 0.15);
        QVERIFY(m_view->controllerView()->timeSlider()->isEnabled());
        // The slider's range is the duration itself, so its values are seconds.
        QCOMPARE(m_view->controllerView()->timeSlider()->maxValue(), m_view->duration());
        QCOMPARE(m_view->controllerView()->timeLabel()->text(), QStringLiteral("00:00"));
    } else {
        QCOMPARE(m_view->duration(), 0.0);
        QVERIFY(!m_view->controllerView()->playPauseButton()->isEnabled());
        QVERIFY(!m_view->controllerView()->timeSlider()->isEnabled());
    }

    if (picture) {
        QVERIFY(m_view->playerLayer());
        // The first picture shows before playing, and the spinner goes.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->playerLayer()->isVisible(), kLoadTimeout);
        // The layer keeps the picture at the size it has in the movie, whatever size the view has.
        QCOMPARE(m_view->playerLayer()->currentImage().size(), QSize(320, 240));
        // The middle is sampled because a fitted picture always covers it, while strips may remain
        // at the sides.
        const QImage shown = m_view->playerLayer()->grab().toImage();
        QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2) != QColor(Qt::black));
    } else {
        // Without a picture the layer may never have been made, and a hidden one is accepted too.
        QVERIFY(!m_view->playerLayer() || !m_view->playerLayer()->isVisible());
    }
    QTRY_VERIFY(!m_view->spinner()->isVisible());
    // A hidden spinner that kept animating would go unnoticed, so this is checked apart from its
    // visibility.
    QVERIFY(!m_view->spinner()->isAnimating());
    QCOMPARE(m_view->unplayableLabel()->isVisible(), unavailableShown);
    QCOMPARE(m_view->unplayableLabel()->text(), QStringLiteral("Preview unavailable"));
}

void tst_MediaPlayerView::playAdvancesAndSeekIsToTheWholeSecond()
{
    if (!openAndWait(QStringLiteral("movie.mov")))
        return;
    auto* button = m_view->controllerView()->playPauseButton();
    // Loading a movie does not yet give the button a tool tip. The first change of the playing
    // state does.
    QCOMPARE(button->toolTip(), QString());

    m_view->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlaying(), kLoadTimeout);
    QCOMPARE(button->toolTip(), QStringLiteral("Pause"));
    QCOMPARE(m_view->controllerView()->buttonImage(), PZMediaPlayerControllerView::pauseImage(QSize(18, 18)));
    // Any time past 0.3 s proves that playback really moves on and that isPlaying() is not just a
    // flag.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->currentTime() > 0.3, kLoadTimeout);
    // The slider follows the playing movie.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->controllerView()->timeSlider()->doubleValue() > 0.2, kLoadTimeout);

    m_view->pause();
    QTRY_VERIFY(!m_view->isPlaying());
    QCOMPARE(button->toolTip(), QStringLiteral("Play"));
    QCOMPARE(m_view->controllerView()->buttonImage(), PZMediaPlayerControllerView::playImage(QSize(18, 18)));

    // 1.7 s seeks to 1 s: the time is made of whole seconds.
    m_view->setCurrentTime(1.7);
    // A seek takes effect some time after the call, so the position is polled. The narrow limit of
    // 0.05 tells 1.0 from the 1.7 that was asked for.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_view->currentTime() - 1.0) < 0.05, kLoadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->controllerView()->timeLabel()->text(), QStringLiteral("00:01"), kLoadTimeout);
    QVERIFY(!m_view->isPlaying());
}

void tst_MediaPlayerView::buttonAtTheEndStartsAgain()
{
    if (!openAndWait(QStringLiteral("movie.mov")))
        return;
    auto* button = m_view->controllerView()->playPauseButton();
    // Starting from 1 s leaves only about one second to play before the end.
    m_view->setCurrentTime(1);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_view->currentTime() - 1.0) < 0.05, kLoadTimeout);
    QTest::mouseClick(button, Qt::LeftButton);
    // Playing has to be seen first. Otherwise the next wait, for not playing, would be met before
    // the movie had started.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlaying(), kLoadTimeout);

    // At the end it stops on the last moment, and the bar shows.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isPlaying(), kLoadTimeout);
    // The position stays at the end and does not jump back to 0. The return to the start belongs
    // to the next press.
    QVERIFY(m_view->currentTime() >= m_view->duration() - 0.05);

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlaying(), kLoadTimeout);
    // Without a restart the time would be close to 2 s. The limit of 1.5 leaves room for what has
    // played since the click.
    QVERIFY(m_view->currentTime() < 1.5);
    // Pressed while playing, the same button pauses.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!m_view->isPlaying());
    // Being short of the end shows that the press paused the movie and that it did not simply run
    // out.
    QVERIFY(m_view->currentTime() < m_view->duration());
}

void tst_MediaPlayerView::scrubbingWhilePlayingPausesAtTheNewPlace()
{
    if (!openAndWait(QStringLiteral("movie.mov")))
        return;
    // The movie has to be playing before the click, since the pause is part of what the scrub must
    // do.
    m_view->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlaying(), kLoadTimeout);

    PZMediaPlayerSlider* slider = m_view->controllerView()->timeSlider();
    // The knob's centre follows the pointer: the middle of its travel is the middle of the movie.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    QTRY_VERIFY(!m_view->isPlaying());
    // The slider's own value is the target, because the pointer sits on a whole pixel and need not
    // hit the exact half of the duration.
    const double target = slider->doubleValue();
    QVERIFY(qAbs(target - m_view->duration() / 2) < 0.1);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_view->currentTime() - target) < 0.05, kLoadTimeout);
    // Checked once more after the seek has arrived, since reaching the new place must not start
    // playback again.
    QVERIFY(!m_view->isPlaying());
}

void tst_MediaPlayerView::reopeningKeepsPlayerAndLayer()
{
    if (!openAndWait(QStringLiteral("movie.mov")))
        return;
    // The pointer is kept to show later that the same layer is used again and not replaced.
    PZMediaPlayerLayer* layer = m_view->playerLayer();
    QVERIFY(layer);

    if (!openAndWait(QStringLiteral("notes.mp4"), false))
        return;
    QVERIFY(m_view->unplayableLabel()->isVisible());
    // The layer outlives the failed opening but is hidden, so the last picture of the earlier
    // movie does not stay behind the message.
    QVERIFY(!layer->isVisible());
    // The earlier movie is gone: nothing is left to play.
    QVERIFY(!m_view->controllerView()->playPauseButton()->isEnabled());
    QCOMPARE(m_view->duration(), 0.0);

    // openFile() is called directly here, because the two checks that follow look at the state
    // before the verdict.
    m_view->openFile(QUrl::fromLocalFile(path(QStringLiteral("movie.mov"))), 1);
    QVERIFY(!m_view->controllerView()->playPauseButton()->isEnabled());
    QCOMPARE(m_view->duration(), 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlayable(), kLoadTimeout);
    waitReady();
    QCOMPARE(m_view->playerLayer(), layer);
    QVERIFY(!m_view->unplayableLabel()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(layer->isVisible(), kLoadTimeout);
    m_view->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->currentTime() > 0.3, kLoadTimeout);
    // Up to 1 s the label rightly reads 00:00, at 0.5 s for example. Only from there on does it
    // have to show something else.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->controllerView()->timeLabel()->text() != QStringLiteral("00:00") || m_view->currentTime() < 1,
                             kLoadTimeout);
}

void tst_MediaPlayerView::soundOnlyPlays()
{
    if (!openAndWait(QStringLiteral("sound.m4a")))
        return;
    // For a file with sound alone no layer is made at all, and playing must not depend on one.
    QVERIFY(!m_view->playerLayer());
    QVERIFY(qAbs(m_view->duration() - 2.0) < 0.15);
    QTest::mouseClick(m_view->controllerView()->playPauseButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->currentTime() > 0.3, kLoadTimeout);
}

// The three names cover a playable file, an unplayable one and one that cannot be read. The test
// has no result to compare: it passes when nothing crashes.
void tst_MediaPlayerView::goneBeforeTheFileIsRead()
{
    // The answer of the file reading finds no view and does nothing.
    for (const char* name : {"movie.mov", "notes.mp4", "gone.mov"}) {
        auto* view = new PZMediaPlayerView(m_window.get());
        view->openFile(QUrl::fromLocalFile(path(QString::fromLatin1(name))), 1);
        // No event loop has run since openFile(), so the answer is still on its way when the view
        // goes. It can arrive during the waits below.
        delete view;
    }
    // A view playing when it goes.
    if (!openAndWait(QStringLiteral("movie.mov")))
        return;
    m_view->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlaying(), kLoadTimeout);
    delete m_view;
    // Set to null at once, since the window can no longer reach the deleted view and nothing else
    // should.
    m_view = nullptr;
    // The wait runs the event loop, which gives late events from the player time to arrive while
    // the test can still notice them.
    QTest::qWait(500);
}

void tst_MediaPlayerView::scalingModeSetsTheGravity_data()
{
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<int>("gravity");
    QTest::newRow("fit") << 0u << int(PZMediaPlayerLayer::ResizeAspect);
    QTest::newRow("fill") << 1u << int(PZMediaPlayerLayer::ResizeAspectFill);
    QTest::newRow("stretch") << 2u << int(PZMediaPlayerLayer::Resize);
    // An unknown mode leaves the gravity as it was (stretch, set first).
    QTest::newRow("unknown") << 7u << int(PZMediaPlayerLayer::Resize);
}

void tst_MediaPlayerView::scalingModeSetsTheGravity()
{
    QFETCH(unsigned, mode);
    QFETCH(int, gravity);
    // Fitting is the mode before any file has been opened.
    QCOMPARE(m_view->scalingMode(), 0u);
    if (!openAndWait(QStringLiteral("movie.mov")))
        return;
    // A layer exists only once a movie with a picture has been opened, which is why this test
    // loads one first.
    QVERIFY(m_view->playerLayer());
    QCOMPARE(m_view->playerLayer()->videoGravity(), PZMediaPlayerLayer::ResizeAspect);
    // Starting from stretch gives the unknown row its meaning: from the default, an ignored mode
    // and one treated as 0 would look the same.
    m_view->setScalingMode(2);
    m_view->setScalingMode(mode);
    // The view reports the number it was given even when it is unknown, so here 7 goes together
    // with the stretch gravity.
    QCOMPARE(m_view->scalingMode(), mode);
    QCOMPARE(int(m_view->playerLayer()->videoGravity()), gravity);
}

// The view follows its parent without a layout. In a container of 600 by 300 the control bar moves
// to (600 - 440) / 2, so 80, and to 300 - 40 - 40, so 220.
void tst_MediaPlayerView::fillsItsSuperview()
{
    QWidget* container = m_view->parentWidget();
    QCOMPARE(m_view->geometry(), container->rect());
    QCOMPARE(m_view->controllerView()->geometry(), QRect(180, 420, 440, 40));
    container->resize(600, 300);
    QCOMPARE(m_view->geometry(), QRect(0, 0, 600, 300));
    QCOMPARE(m_view->controllerView()->geometry(), QRect(80, 220, 440, 40));

    // Moved into another container, it fills that one instead.
    QWidget other(m_window.get());
    other.setGeometry(0, 0, 500, 400);
    m_view->setParent(&other);
    QCOMPARE(m_view->geometry(), QRect(0, 0, 500, 400));
    // The former container must have lost its hold: resizing it may not touch the view any more.
    container->resize(700, 450);
    QCOMPARE(m_view->geometry(), QRect(0, 0, 500, 400));
    // The view has to leave the local container before the function ends, as that container would
    // delete its children with it.
    m_view->setParent(container);
}

QTEST_MAIN(tst_MediaPlayerView)
#include "tst_MediaPlayerView.moc"
