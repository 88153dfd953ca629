// The control bar of the preview player over a real movie: it shows when the
// pointer moves over the view and fades after the delay unless the pointer
// rests on it. On the offscreen platform, so no other program's pointer and
// windows reach the test's window.
#include "Capture/MediaPlayer/PZMediaPlayerControllerView.h"
#include "Capture/MediaPlayer/PZMediaPlayerView.h"
#include "MovieFixture.h"
#include "Support/PlayerWindow.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

constexpr int kLoadTimeout = MovieFixture::kLoadTimeout;

}  // namespace

class tst_MediaPlayerBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void barShowsOnMoveAndFades();
    void barStaysAtTheEndUntilThePointerMoves();
    void pointerIsNotFollowedInAnInactiveWindow();

private:
    MovieFixture m_movies;
    std::unique_ptr<QWidget> m_window;
    PZMediaPlayerView* m_view = nullptr;
};

void tst_MediaPlayerBar::initTestCase()
{
    QVERIFY(m_movies.make());
}

void tst_MediaPlayerBar::init()
{
    // The view sits inside a larger window so the pointer can leave it.
    m_window = PlayerWindow::make(&m_view);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_MediaPlayerBar::cleanup()
{
    m_window.reset();
    m_view = nullptr;
}

void tst_MediaPlayerBar::barShowsOnMoveAndFades()
{
    PlayerWindow::openAndWait(m_view, m_movies.path(QStringLiteral("movie.mov")), kLoadTimeout);
    if (QTest::currentTestFailed())
        return;
    // Readiness shows the bar; with the pointer elsewhere it fades again.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->controllerAlpha(), 0.0, kLoadTimeout);

    const QPoint middle(m_view->width() / 2, 100);
    QTest::mouseMove(m_view, middle);
    QTRY_COMPARE(m_view->controllerAlpha(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->controllerAlpha(), 0.0, kLoadTimeout);

    // Resting on the bar keeps it.
    const QRect bar = m_view->controllerView()->geometry();
    QTest::mouseMove(m_view, QPoint(bar.left() + 3, bar.center().y()));
    QTRY_COMPARE(m_view->controllerAlpha(), 1.0);
    QTest::qWait(2500);
    QCOMPARE(m_view->controllerAlpha(), 1.0);

    // Leaving the view starts the delay.
    QTest::mouseMove(m_window.get(), QPoint(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(m_view->controllerAlpha(), 0.0, kLoadTimeout);
}

void tst_MediaPlayerBar::barStaysAtTheEndUntilThePointerMoves()
{
    PlayerWindow::openAndWait(m_view, m_movies.path(QStringLiteral("movie.mov")), kLoadTimeout);
    if (QTest::currentTestFailed())
        return;
    QTest::mouseMove(m_view, QPoint(m_view->width() / 2, 100));
    QTRY_COMPARE(m_view->controllerAlpha(), 1.0);
    m_view->setCurrentTime(1);
    m_view->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isPlaying(), kLoadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isPlaying(), kLoadTimeout);
    QCOMPARE(m_view->controllerAlpha(), 1.0);
    // Longer than the fade delay: nothing hides it.
    QTest::qWait(2500);
    QCOMPARE(m_view->controllerAlpha(), 1.0);
    QTest::mouseMove(m_view, QPoint(m_view->width() / 2, 120));
    QTRY_COMPARE_WITH_TIMEOUT(m_view->controllerAlpha(), 0.0, kLoadTimeout);
}

void tst_MediaPlayerBar::pointerIsNotFollowedInAnInactiveWindow()
{
    PlayerWindow::openAndWait(m_view, m_movies.path(QStringLiteral("movie.mov")), kLoadTimeout);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(m_view->controllerAlpha(), 0.0, kLoadTimeout);
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!m_window->isActiveWindow());
    QTest::mouseMove(m_view, QPoint(m_view->width() / 2, 100));
    QTest::mouseMove(m_view, QPoint(m_view->width() / 2, 110));
    QCoreApplication::processEvents();
    QCOMPARE(m_view->controllerAlpha(), 0.0);
}

QTEST_MAIN(tst_MediaPlayerBar)
#include "tst_MediaPlayerBar.moc"
