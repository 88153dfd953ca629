#pragma once
// A preview player in a window of its own: the view fills an 800 by 500
// container at (50, 50) of a 900 by 600 window, so the pointer can leave it.
// Header-only: the support folder is not a test of its own.
#include "Capture/MediaPlayer/PZMediaPlayerControllerView.h"
#include "Capture/MediaPlayer/PZMediaPlayerView.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <memory>

class PlayerWindow {
public:
    // The window, not shown yet; `view` is set to the player in it.
    static std::unique_ptr<QWidget> make(PZMediaPlayerView** view)
    {
        auto window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto* container = new QWidget(window.get());
        container->setGeometry(50, 50, 800, 500);
        *view = new PZMediaPlayerView(container);
        return window;
    }

    // Opens `path` and waits for the answer; a playable one also until its
    // button takes clicks. A failure is the calling test's (QTest::currentTestFailed()).
    static void openAndWait(PZMediaPlayerView* view, const QString& path, int timeoutMs, bool expectPlayable = true)
    {
        QSignalSpy playable(view, &PZMediaPlayerView::playableChanged);
        view->openFile(QUrl::fromLocalFile(path), 1);
        QTRY_COMPARE_WITH_TIMEOUT(playable.count(), 1, timeoutMs);
        QCOMPARE(playable.first().first().toBool(), expectPlayable);
        if (expectPlayable)
            QTRY_VERIFY_WITH_TIMEOUT(view->controllerView()->playPauseButton()->isEnabled(), timeoutMs);
    }
};
