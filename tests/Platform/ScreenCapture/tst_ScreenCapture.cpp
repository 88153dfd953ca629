// Screen captures on a private X server: another process's window below two of
// ours, captured with some of ours left out.
#include "Helpers/Categories/ImageScreenshot.h"
#include "Platform/ScreenCapture.h"
#include "Platform/ServerScreenCopy.h"
#include "Platform/WindowList.h"
#include "Platform/X11Display.h"
#include "PrivateXServer.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QBackingStore>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <thread>

#include <X11/Xlib.h>

namespace {

const QRgb kOther = 0xffcc2020;  // the other process's window
const QRgb kOursA = 0xff2040d0;
const QRgb kOursB = 0xff20b040;
const QRect kOtherRect(100, 100, 400, 300);
const QRect kOursARect(150, 150, 100, 100);
const QRect kOursBRect(320, 150, 100, 100);
const QRect kCaptureRect(50, 50, 500, 400);
const QRgb kRoot = 0xff806040;  // a desktop drawn on the root window itself
const QRgb kShade = 0xff101018;

QWidget* makeWindow(const QRect& geometry, QRgb colour)
{
    auto* window = new QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor::fromRgb(colour));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    return window;
}

QRgb screenPixel(const QPoint& point)
{
    const QImage image = ScreenCapture::shared().grabRect(QRect(point, QSize(1, 1)));
    return image.isNull() ? 0 : image.pixel(0, 0) | 0xff000000u;
}

QRgb pixelAt(const QImage& capture, const QPoint& global)
{
    return capture.pixel(global - kCaptureRect.topLeft()) | 0xff000000u;
}

pid_t g_server = -1;

// The minor page faults the process has taken so far, -1 when unknown.
long minorFaults(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    // After the command's closing parenthesis: the state, then minflt as the eighth field.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields.at(7).toLong() : -1;
}

bool pixmapExists(unsigned long pixmap)
{
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const bool found = XGetGeometry(X11Display::shared().display(), pixmap, &root, &x, &y, &width, &height, &border, &depth);
    X11Display::shared().takeErrorCount();
    return found;
}

}  // namespace

class tst_ScreenCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nullRectGivesNothing_data();
    void nullRectGivesNothing();
    void leavesOutListedWindowsOfOurs_data();
    void leavesOutListedWindowsOfOurs();
    void windowListKnowsTheWindows();
    void picturesOfAThreadOutliveItsConnection();
    void theScreensSegmentOutlivesASmallerOne();
    void idleMemoryIsLetGoOfAfterAWhile();
    void aServerCopyHoldsTheScreenAndItsMemoryStaysAWhile();
    void aCopyLetGoOfWithAShadeLeavesTheServerItsMemory();
    // Last: its windows would change what the server has free for the cases above.
    void aShadeCutOutOverTheRectLeavesTheScreenAsItIs();

private:
    std::unique_ptr<QProcess> m_otherProcess;
    quint32 m_other = 0;
    std::unique_ptr<QWidget> m_oursA;
    std::unique_ptr<QWidget> m_oursB;
};

void tst_ScreenCapture::initTestCase()
{
    QVERIFY(ScreenCapture::shared().isAvailable());
    QCOMPARE(ScreenCapture::shared().hasComposite(), qEnvironmentVariable("RAVELO_TEST_EXPECT_COMPOSITE", "1") == "1");

    m_otherProcess = std::make_unique<QProcess>();
    m_otherProcess->start(QStringLiteral(CAPTURE_WINDOW_PATH),
                          {QString::number(kOtherRect.x()), QString::number(kOtherRect.y()),
                           QString::number(kOtherRect.width()), QString::number(kOtherRect.height()),
                           QString::number(kOther & 0xffffff, 16)});
    QVERIFY(m_otherProcess->waitForReadyRead(10000));
    m_other = m_otherProcess->readLine().trimmed().toUInt();
    QVERIFY(m_other != 0);

    // Ours go on top of the other window, as the screen clip's overlay would.
    m_oursA.reset(makeWindow(kOursARect, kOursA));
    m_oursB.reset(makeWindow(kOursBRect, kOursB));
    m_oursA->show();
    m_oursB->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_oursA.get()));
    QVERIFY(QTest::qWaitForWindowExposed(m_oursB.get()));
    QTRY_COMPARE(screenPixel(kOursARect.center()), kOursA);
    QTRY_COMPARE(screenPixel(kOursBRect.center()), kOursB);
    QCOMPARE(screenPixel(QPoint(120, 120)), kOther);
}

void tst_ScreenCapture::cleanupTestCase()
{
    m_oursA.reset();
    m_oursB.reset();
    if (m_otherProcess) {
        m_otherProcess->closeWriteChannel();
        m_otherProcess->waitForFinished(5000);
    }
}

void tst_ScreenCapture::nullRectGivesNothing_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::newRow("null") << QRect();
    QTest::newRow("no width") << QRect(100, 100, 0, 50);
    QTest::newRow("no height") << QRect(100, 100, 50, 0);
}

void tst_ScreenCapture::nullRectGivesNothing()
{
    QFETCH(QRect, rect);
    QVERIFY(ImageScreenshot::imageRectangleScreen(rect, {quint32(m_oursA->winId())}).isNull());
}

void tst_ScreenCapture::leavesOutListedWindowsOfOurs_data()
{
    QTest::addColumn<QStringList>("except");
    QTest::addColumn<QRgb>("atA");
    QTest::addColumn<QRgb>("atB");

    QTest::newRow("nothing left out") << QStringList{} << kOursA << kOursB;
    QTest::newRow("ours A left out") << QStringList{"A"} << kOther << kOursB;
    QTest::newRow("ours A listed twice") << QStringList{"A", "A"} << kOther << kOursB;
    QTest::newRow("both of ours") << QStringList{"B", "A"} << kOther << kOther;
    QTest::newRow("another process's window stays") << QStringList{"other"} << kOursA << kOursB;
    QTest::newRow("unknown number") << QStringList{"unknown"} << kOursA << kOursB;
}

void tst_ScreenCapture::leavesOutListedWindowsOfOurs()
{
    QFETCH(QStringList, except);
    QFETCH(QRgb, atA);
    QFETCH(QRgb, atB);

    QList<quint32> numbers;
    for (const QString& name : except) {
        if (name == "A")
            numbers << quint32(m_oursA->winId());
        else if (name == "B")
            numbers << quint32(m_oursB->winId());
        else if (name == "other")
            numbers << m_other;
        else
            numbers << 0x7ffffffu;
    }

    const QImage capture = ImageScreenshot::imageRectangleScreen(kCaptureRect, numbers);
    QCOMPARE(capture.size(), kCaptureRect.size());
    QCOMPARE(pixelAt(capture, kOursARect.center()), atA);
    QCOMPARE(pixelAt(capture, kOursBRect.center()), atB);
    // The other window where nothing of ours covers it, at its edges too.
    QCOMPARE(pixelAt(capture, QPoint(110, 110)), kOther);
    QCOMPARE(pixelAt(capture, kOtherRect.bottomRight()), kOther);
    QCOMPARE(pixelAt(capture, kOursARect.topLeft()), atA);
    // Outside every window: not the other window's colour.
    QVERIFY(pixelAt(capture, QPoint(60, 60)) != kOther);

    // Ours are on the screen as before.
    QTRY_COMPARE(screenPixel(kOursARect.center()), kOursA);
    QTRY_COMPARE(screenPixel(kOursBRect.center()), kOursB);
}

void tst_ScreenCapture::windowListKnowsTheWindows()
{
    const QList<WindowDescription> windows = WindowList::onScreenWindows();
    QVERIFY(windows.size() >= 3);
    // Front to back: ours were mapped after the other window.
    qsizetype other = -1, oursA = -1;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].number == m_other)
            other = i;
        if (windows[i].number == quint32(m_oursA->winId()))
            oursA = i;
    }
    QVERIFY(other >= 0 && oursA >= 0);
    QVERIFY(oursA < other);
    QCOMPARE(windows[other].bounds, kOtherRect);
    QVERIFY(!WindowList::isOwnWindow(windows[other]));
    QVERIFY(WindowList::isOwnWindow(windows[oursA]));
    QVERIFY(!WindowList::describe(0x7ffffffu).has_value());
}

void tst_ScreenCapture::aShadeCutOutOverTheRectLeavesTheScreenAsItIs()
{
    // As a recording's shade: a window of ours over the selection and around
    // it but cut out over it, over the other window and the bare desktop.
    Display* dpy = X11Display::shared().display();
    const Window root = X11Display::shared().rootWindow();
    XSetWindowBackground(dpy, root, kRoot & 0xffffffu);
    XClearWindow(dpy, root);
    XSync(dpy, False);
    const QRect selection(60, 260, 400, 100);
    const QRect around = selection.adjusted(-40, -40, 40, 40);
    const QPoint onRoot(70, 300);
    const QPoint onOther(300, 300);
    std::unique_ptr<QWidget> shade(makeWindow(around, kShade));
    shade->setMask(QRegion(shade->rect()) - QRegion(selection.translated(-around.topLeft())));
    shade->show();
    QVERIFY(QTest::qWaitForWindowExposed(shade.get()));
    QTRY_COMPARE(screenPixel(around.topLeft() + QPoint(10, 10)), kShade);
    QTRY_COMPARE(screenPixel(onRoot), kRoot);
    QCOMPARE(screenPixel(onOther), kOther);

    const QImage capture = ScreenCapture::shared().imageRectangleScreen(selection, {quint32(shade->winId())});
    const bool hid = ScreenCapture::shared().lastCaptureHidWindows();
    shade.reset();
    XSetWindowBackgroundPixmap(dpy, root, None);
    XClearWindow(dpy, root);
    XSync(dpy, False);
    // What it covered is drawn again before the next case looks.
    QTRY_COMPARE(screenPixel(kOursARect.center()), kOursA);
    QTRY_COMPARE(screenPixel(kOursBRect.center()), kOursB);
    QTRY_COMPARE(screenPixel(QPoint(120, 120)), kOther);

    QCOMPARE(capture.size(), selection.size());
    // Nothing of the shade lies over the selection: nothing is hidden or composed.
    QVERIFY(!hid);
    QCOMPARE(capture.pixel(onRoot - selection.topLeft()) | 0xff000000u, kRoot);
    QCOMPARE(capture.pixel(onOther - selection.topLeft()) | 0xff000000u, kOther);
}

void tst_ScreenCapture::picturesOfAThreadOutliveItsConnection()
{
    // As the recorder's capture thread: its own connection, pictures handed on
    // to another thread, the connection closed before they are gone.
    QList<QImage> pictures;
    std::thread worker([&pictures] {
        X11Display::openForThisThread();
        const QRect screen = X11Display::current().rootBounds();
        for (int i = 0; i < 3; ++i) {
            pictures.append(ScreenCapture::current().grabRect(screen));
            if (i == 1)
                pictures.removeFirst();  // its memory is taken again by the next
        }
        X11Display::closeForThisThread();
    });
    worker.join();
    QCOMPARE(pictures.size(), 2);
    for (const QImage& picture : std::as_const(pictures)) {
        QCOMPARE(picture.size(), QSize(800, 600));
        QCOMPARE(picture.pixel(kOursARect.center()), kOursA);
        QCOMPARE(picture.pixel(QPoint(120, 120)), kOther);
    }
    QImage copy = pictures.first();
    pictures.clear();
    QCOMPARE(copy.pixel(kOursBRect.center()), kOursB);
}

namespace {

// The shared-memory segment that holds `address`: its id is the mapping's inode.
QByteArray segmentHolding(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const auto at = quintptr(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (fields.size() < 6 || range.size() != 2 || !fields.at(5).startsWith("/SYSV"))
            continue;
        if (range.at(0).toULongLong(nullptr, 16) <= at && at < range.at(1).toULongLong(nullptr, 16))
            return fields.at(4);
    }
    return {};
}

}  // namespace

void tst_ScreenCapture::theScreensSegmentOutlivesASmallerOne()
{
    // A picture of the screen and, while it is held, a smaller one (a clip
    // held by its save window): once both go, the next picture of the screen
    // finds the memory of the first.
    const QRect screen = X11Display::shared().rootBounds();
    QImage whole = ScreenCapture::shared().grabRect(screen);
    const QByteArray segment = segmentHolding(whole.constBits());
    if (segment.isEmpty())
        QSKIP("the X server gives no shared memory");
    QImage part = ScreenCapture::shared().grabRect(screen.adjusted(5, 5, -5, -5));
    QVERIFY(segmentHolding(part.constBits()) != segment);
    whole = QImage();
    part = QImage();
    const QImage again = ScreenCapture::shared().grabRect(screen);
    QCOMPARE(segmentHolding(again.constBits()), segment);
}

void tst_ScreenCapture::idleMemoryIsLetGoOfAfterAWhile()
{
    const QRect screen = X11Display::shared().rootBounds();
    QImage whole = ScreenCapture::shared().grabRect(screen);
    const void* bits = whole.constBits();
    const QByteArray segment = segmentHolding(bits);
    if (segment.isEmpty())
        QSKIP("the X server gives no shared memory");
    whole = QImage();
    // Kept for the next picture at first, let go of when none comes.
    QCOMPARE(segmentHolding(bits), segment);
    QTRY_VERIFY_WITH_TIMEOUT(segmentHolding(bits) != segment, 60000);
}

void tst_ScreenCapture::aServerCopyHoldsTheScreenAndItsMemoryStaysAWhile()
{
    const auto exists = pixmapExists;
    const QPoint spot = kOursARect.center() - kCaptureRect.topLeft();
    unsigned long first = 0;
    {
        const ServerScreenCopy copy(kCaptureRect);
        QVERIFY(!copy.isNull());
        first = copy.pixmap();
        QCOMPARE(copy.picture(true).pixel(spot), kOursA);
    }
    // The next copy of that size takes the server's memory the last one had,
    // and holds the screen as it is then.
    m_oursA->hide();
    QTRY_COMPARE(screenPixel(kOursARect.center()), kOther);
    {
        const ServerScreenCopy again(kCaptureRect);
        QCOMPARE(again.pixmap(), first);
        QCOMPARE(again.picture(true).pixel(spot), kOther);
    }
    m_oursA->show();
    QTRY_COMPARE(screenPixel(kOursARect.center()), kOursA);
    // Let go of when no copy comes.
    QVERIFY(exists(first));
    QTRY_VERIFY_WITH_TIMEOUT(!exists(first), 60000);
}

void tst_ScreenCapture::aCopyLetGoOfWithAShadeLeavesTheServerItsMemory()
{
    // As a clip: a window over the whole screen, whose backing pixmap the
    // server holds, and a copy of the screen, both let go of after it.
    const QRect screen = X11Display::shared().rootBounds();
    auto shade = std::make_unique<QWidget>(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    shade->setGeometry(screen);
    shade->show();
    QVERIFY(QTest::qWaitForWindowExposed(shade.get()));
    QTRY_COMPARE(shade->backingStore()->size(), screen.size());
    unsigned long first = 0;
    {
        const ServerScreenCopy copy(screen);
        QVERIFY(!copy.isNull());
        first = copy.pixmap();
    }
    shade.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!pixmapExists(first), 60000);

    // The next copy is written into memory the server kept, not into pages
    // it maps afresh one at a time.
    const long before = minorFaults(g_server);
    QVERIFY(before >= 0);
    const ServerScreenCopy again(screen);
    QVERIFY(!again.isNull());
    const long taken = minorFaults(g_server) - before;
    const long pages = long(screen.width()) * screen.height() * 4 / 4096;
    QVERIFY2(taken < pages / 4, qPrintable(QStringLiteral("the server took %1 fresh pages for a copy of %2").arg(taken).arg(pages)));
}

int main(int argc, char** argv)
{
    const PrivateXServer server("800x600x24", qEnvironmentVariable("RAVELO_TEST_XVFB_ARGS").toStdString());
    if (server.display().empty()) {
        fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    g_server = server.pid();
    QApplication app(argc, argv);
    tst_ScreenCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScreenCapture.moc"
