// Pictures of every screen read from the X server: answered later, as the
// portal's are, one per screen, showing what the screen shows.
#include "Platform/X11ScreenPictureSource.h"

#include "Support/SpawnedServer.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <xcb/xcb.h>

class tst_ScreenPictureSource : public QObject {
    Q_OBJECT
private slots:
    void everyScreenAsItShows()
    {
        // A red square of another client, which the server paints alone.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        const xcb_window_t window = xcb_generate_id(other);
        // The values must follow the order of the mask bits, not of the flags as written:
        // background pixel first, then override-redirect, which keeps a window manager from moving
        // or framing the square.
        const quint32 values[] = {0xff0000, 1};
        xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root->root, 100, 50, 40, 30, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(other, window);
        // Waiting for a reply forces the create and map requests through the server first, so the
        // square is mapped before the source reads the screen.
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

        X11ScreenPictureSource source;
        QSignalSpy taken(&source, &ScreenPictureSource::taken);
        QSignalSpy failed(&source, &ScreenPictureSource::failed);
        source.take();
        // A second request while the first is pending must not yield a second answer; the wait
        // further down gives a stray one time to show up.
        source.take();
        QCOMPARE(taken.count(), 0);
        QTRY_COMPARE(taken.count(), 1);
        QTest::qWait(50);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(failed.count(), 0);

        const auto pictures = taken.first().first().value<QHash<QScreen*, QImage>>();
        QCOMPARE(pictures.size(), QGuiApplication::screens().size());
        QScreen* screen = QGuiApplication::primaryScreen();
        const QImage picture = pictures.value(screen);
        QCOMPARE(picture.size(), screen->geometry().size());
        // The square covers x 100 to 139 and y 50 to 79, so x 120 is inside and x 150 just past
        // its right edge.
        QCOMPARE(picture.pixelColor(120, 60), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(150, 60) == QColor(Qt::red), false);
        xcb_disconnect(other);
    }
};

RAVELO_X11_TEST_MAIN(tst_ScreenPictureSource)
#include "tst_ScreenPictureSource.moc"
