// The X server's window stack as the shades see it: another program's window
// that maps over ours is told, seen over ours, and ours rise over it again.
#include "Platform/X11WindowStacking.h"

#include "Support/SpawnedServer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// A window of another client, mapped at once, painted by the server alone.
class OtherClient {
public:
    // Null arguments make xcb take the display from the environment and use its default screen.
    // The connection is separate from Qt's, which is what makes a window created here foreign to
    // the code under test.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    // Returns only after the server has handled the mapping, so a caller may query the stack
    // straight away. The window lives until the destructor disconnects, so the object has to
    // outlast the checks on it.
    xcb_window_t map()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const quint32 values[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_connection, window);
        // The focus query serves only as a round trip. The server handles one client's requests in
        // order, so this reply proves that the create and map requests before it were processed.
        // The reply is malloc'd memory owned by the caller, hence the free.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return window;
    }

private:
    xcb_connection_t* m_connection;
};

// Gives -1 for an absent id, so a position is meaningful only once it is known to be 0 or more.
qsizetype indexOf(const QList<WindowStacking::Window>& stack, unsigned long id)
{
    for (qsizetype i = 0; i < stack.size(); ++i) {
        if (stack[i].id == id)
            return i;
    }
    return -1;
}

}  // namespace

class tst_WindowStacking : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Bypassing the window manager keeps it from reparenting or restacking the widget, so
        // winId() is itself a child of the root and its place in the stack depends on the server
        // alone.
        m_ours = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
        m_ours->setGeometry(0, 0, 300, 300);
        m_ours->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_ours.get()));
    }
    void cleanup() { m_ours.reset(); }

    void anotherProgramsWindowOverOursIsToldAndSeen()
    {
        X11WindowStacking stacking;
        QSignalSpy changed(&stacking, &WindowStacking::othersChanged);
        QVERIFY(stacking.start(m_ours->winId()));
        OtherClient other;
        const xcb_window_t theirs = other.map();
        // The notice arrives through the event loop, which this macro keeps running. One mapping
        // may cause several notices, so the count is a lower bound.
        QTRY_VERIFY(changed.count() >= 1);

        const QList<WindowStacking::Window> stack = stacking.stack({m_ours->winId()});
        const qsizetype ours = indexOf(stack, m_ours->winId());
        const qsizetype over = indexOf(stack, theirs);
        QVERIFY(ours >= 0);
        // The list runs from bottom to top, so a higher index lies above. As ours is at least 0,
        // this also fails when the foreign window is absent and over is -1.
        QVERIFY(over > ours);
        // The asked flag marks ids that were passed to stack(), here just the one widget.
        QVERIFY(stack[ours].ours && stack[ours].asked);
        QVERIFY(!stack[over].ours && !stack[over].asked);
        QVERIFY(stack[over].viewable);
    }

    void oursRiseOverItInTheirOrder()
    {
        QWidget toolbar(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
        toolbar.setGeometry(10, 10, 50, 50);
        toolbar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
        X11WindowStacking stacking;
        QVERIFY(stacking.start(m_ours->winId()));
        OtherClient other;
        const xcb_window_t theirs = other.map();

        // The list is given bottom first: the toolbar comes last and must end on top, with the
        // main widget directly below it.
        stacking.raise({m_ours->winId(), toolbar.winId()});
        const QList<WindowStacking::Window> stack = stacking.stack({m_ours->winId()});
        // Keeps the index size - 2 below in range. With exactly three windows, ours sits at 1 and
        // the toolbar at 2, which leaves 0 for the foreign one.
        QCOMPARE(stack.size() >= 3, true);
        QCOMPARE(stack.last().id, toolbar.winId());
        QCOMPARE(stack[stack.size() - 2].id, m_ours->winId());
        QVERIFY(indexOf(stack, theirs) < stack.size() - 2);
    }

    void oursMappingIsNotTold()
    {
        X11WindowStacking stacking;
        QSignalSpy changed(&stacking, &WindowStacking::othersChanged);
        QVERIFY(stacking.start(m_ours->winId()));
        QWidget another(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
        another.setGeometry(40, 40, 50, 50);
        another.show();
        QVERIFY(QTest::qWaitForWindowExposed(&another));
        // The absence of a signal can't be awaited, so the event loop runs for 100 ms to let a
        // late notice arrive and be counted.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
    }

    void nothingIsToldOnceStopped()
    {
        X11WindowStacking stacking;
        QSignalSpy changed(&stacking, &WindowStacking::othersChanged);
        QVERIFY(stacking.start(m_ours->winId()));
        stacking.stop();
        OtherClient other;
        other.map();
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
        // After stop() the stack reads as empty even though the widget is still mapped.
        QVERIFY(stacking.stack({m_ours->winId()}).isEmpty());
    }

private:
    std::unique_ptr<QWidget> m_ours;
};

RAVELO_X11_TEST_MAIN(tst_WindowStacking)
#include "tst_WindowStacking.moc"
