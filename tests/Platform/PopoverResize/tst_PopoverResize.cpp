// What the X server shows of a shown popover whose content changes with its
// size: once the server has done all the program asked, the window is its old
// size wholly with its old content or its new size wholly with the new, never
// the new size with the old content in it or parts never painted.
#include "Platform/Popover.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr QRgb kListColour = 0xff0000;
constexpr QRgb kMessageColour = 0x00ff00;

// A pane filled with one colour, as a list or a message fills its space.
class Pane : public QWidget {
public:
    explicit Pane(QRgb colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(m_colour)); }

private:
    QRgb m_colour;
};

// A list that gives way to a message when it is empty, as a search's results do.
class Content : public QWidget {
public:
    Content()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_list);
        layout->addWidget(m_message);
        m_message->hide();
    }
    void showList(bool list)
    {
        m_list->setVisible(list);
        m_message->setVisible(!list);
    }

private:
    Pane* m_list = new Pane(kListColour);
    Pane* m_message = new Pane(kMessageColour);
};

// The window as the server holds it now, read over a connection of its own
// once the program's requests are all done.
struct Frame {
    QSize size;
    qsizetype wrongPixels = 0;
};

class ServerView {
public:
    ServerView()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~ServerView() { xcb_disconnect(m_connection); }
    bool connected() const { return !xcb_connection_has_error(m_connection); }

    Frame frame(const QWidget* window, QRgb expected)
    {
        // A round trip on the program's own connection: whatever it sent is done.
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* ours = x11->connection();
        std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));

        Frame frame;
        const auto id = xcb_window_t(window->winId());
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr);
        if (!geometry)
            return frame;
        frame.size = QSize(geometry->width, geometry->height);
        std::free(geometry);
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, quint16(frame.size.width()),
                          quint16(frame.size.height()), ~0u),
            nullptr);
        if (!image)
            return frame;
        const int length = xcb_get_image_data_length(image);
        const uint8_t* data = xcb_get_image_data(image);
        // Depth 24 in 32 bits a pixel, as the test server keeps it.
        const qsizetype pixels = qsizetype(frame.size.width()) * frame.size.height();
        if (length < pixels * 4) {
            frame.wrongPixels = pixels;
        } else {
            for (qsizetype i = 0; i < pixels; ++i) {
                const quint32 pixel = quint32(data[4 * i]) | quint32(data[4 * i + 1]) << 8 | quint32(data[4 * i + 2]) << 16;
                if (pixel != expected)
                    ++frame.wrongPixels;
            }
        }
        std::free(image);
        return frame;
    }

private:
    xcb_connection_t* m_connection;
};

}  // namespace

class tst_PopoverResize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Reads the window back from an X server");
    }

    void newSizeShowsOnlyNewContent_data()
    {
        QTest::addColumn<bool>("listBefore");
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::newRow("a list gives way to a shorter message") << true << QSize(320, 420) << QSize(320, 90);
        QTest::newRow("a message gives way to a taller list") << false << QSize(320, 90) << QSize(320, 420);
        QTest::newRow("a list gives way to a message as tall") << true << QSize(320, 300) << QSize(320, 300);
        QTest::newRow("a list gives way to a narrower message") << true << QSize(320, 300) << QSize(200, 300);
    }
    void newSizeShowsOnlyNewContent()
    {
        QFETCH(bool, listBefore);
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        ServerView server;
        QVERIFY(server.connected());

        Popover popover;
        auto* content = new Content;
        content->showList(listBefore);
        popover.setContentWidget(content);
        popover.setContentSize(before);
        popover.showRelativeTo(QRect(200, 0, 24, 24));
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        const QRgb oldColour = listBefore ? kListColour : kMessageColour;
        QTRY_COMPARE_WITH_TIMEOUT(server.frame(&popover, oldColour).wrongPixels, 0, 10000);
        QCOMPARE(server.frame(&popover, oldColour).size, before);

        content->showList(!listBefore);
        popover.setContentSize(after);
        const QRgb newColour = listBefore ? kMessageColour : kListColour;
        // Every state the server reaches from here on, up to the program at rest.
        for (int round = 0; round < 20; ++round) {
            const Frame asNew = server.frame(&popover, newColour);
            const bool wholeNew = asNew.size == after && asNew.wrongPixels == 0;
            const Frame asOld = server.frame(&popover, oldColour);
            const bool wholeOld = asOld.size == before && asOld.wrongPixels == 0;
            QVERIFY2(wholeNew || wholeOld,
                     qPrintable(QStringLiteral("round %1: %2x%3 with %4 pixels not the new content, %5 not the old")
                                    .arg(round)
                                    .arg(asNew.size.width())
                                    .arg(asNew.size.height())
                                    .arg(asNew.wrongPixels)
                                    .arg(asOld.wrongPixels)));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.frame(&popover, newColour).size, after, 10000);
        QCOMPARE(server.frame(&popover, newColour).wrongPixels, 0);
    }
};

QTEST_MAIN(tst_PopoverResize)
#include "tst_PopoverResize.moc"
