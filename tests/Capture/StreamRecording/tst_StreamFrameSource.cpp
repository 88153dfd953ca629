// The recording engine fed by a stream of whole-screen frames, as a Wayland
// desktop sends them: here a stream of the test's own, on a thread of its own.
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Capture/Recording/PZStreamFrameSource.h"
#include "Capture/Recording/PZStreamSources.h"
#include "MovieProbe.h"
#include "ScriptedSources.h"
#include "SessionEvents.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kWait = 15000;
constexpr int kBuffersPerTick = 10;
// The tests give the stream an area of this same size, so one frame pixel stands for one point of
// the global screen.
const QSize kStreamSize(320, 240);

// Frames of one colour with a block of another at (100, 60, 40 x 30), sent
// from a thread of its own whenever asked.
class OwnStream {
public:
    ~OwnStream() { close(); }

    // Stands in for connecting to a stream. A refusal fills in the error and leaves both the
    // counter and the callback untouched, so opens counts successful opens only.
    bool open(PZStreamFrameSource::Deliver deliver, QString* error)
    {
        if (refuse) {
            *error = QStringLiteral("no such node");
            return false;
        }
        ++opens;
        m_deliver = std::move(deliver);
        return true;
    }
    void close()
    {
        // The destructor comes through here as well and adds one more, so a test has to read this
        // count while the stream is still alive.
        ++closes;
        m_deliver = nullptr;
    }
    // Sends one frame from another thread and waits until it has gone.
    void send(const QColor& ground, const QColor& block)
    {
        QImage frame(kStreamSize, QImage::Format_RGB32);
        frame.fill(ground);
        for (int y = 60; y < 90; ++y)
            for (int x = 100; x < 140; ++x)
                frame.setPixelColor(x, y, block);
        // The sender thread works on its own copy of the callback. Before open and after close the
        // callback is empty, and the frame is dropped without an error.
        auto deliver = m_deliver;
        std::thread sender([deliver, frame] {
            if (deliver)
                deliver(frame);
        });
        sender.join();
    }

    bool refuse = false;
    // Atomic, so a test can poll the counters whichever thread the source opens and closes the
    // stream on.
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};

private:
    PZStreamFrameSource::Deliver m_deliver;
};

// Compares with a tolerance, since colours shift a little when pictures are scaled or go through a
// lossy movie. Each channel may be off by up to 23: for a wanted 255, 232 passes and 231 does not.
bool near(const QColor& got, const QColor& want)
{
    return qAbs(got.red() - want.red()) < 24 && qAbs(got.green() - want.green()) < 24
        && qAbs(got.blue() - want.blue()) < 24;
}

}  // namespace

class tst_StreamFrameSource : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Script m_script;
    // Shared with the callbacks handed to the frame source, so the stream lives as long as any of
    // them, even after cleanup lets go of it.
    std::shared_ptr<OwnStream> m_stream;
    std::unique_ptr<SessionEvents> m_events;
    std::unique_ptr<PZCaptureScreenSession> m_session;

    QString moviePath() const { return m_dir.filePath(QStringLiteral("movie.mov")); }

    // One step is a quarter of a second of recording at the four frames a second set in init: the
    // sound first, then the clock's tick. Waiting for the writes each time keeps the steps apart,
    // so a frame sent between two calls falls between their pictures.
    void quarter(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_script.microphone->send(kBuffersPerTick);
            m_script.clock->tick();
            m_session->waitForPendingWrites();
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The folder is shared by all the tests of this object and the movie's name is fixed, so a
        // file left by the previous test could otherwise be probed in place of a new one.
        QFile::remove(moviePath());
        m_script = Script();
        m_stream = std::make_shared<OwnStream>();
        PZCaptureSources sources = m_script.sources();
        // A local copy for the lambdas to capture by value. Using the member would capture this
        // instead, and the callbacks would then follow whatever m_stream holds later.
        auto stream = m_stream;
        // The stream's top left lies at (10, 20) of the global screen.
        sources.screen = [stream] {
            return std::make_unique<PZStreamFrameSource>(
                QRect(QPoint(10, 20), kStreamSize),
                [stream](PZStreamFrameSource::Deliver deliver, QString* error) {
                    return stream->open(std::move(deliver), error);
                },
                [stream] { stream->close(); });
        };
        m_events = std::make_unique<SessionEvents>();
        m_session = std::make_unique<PZCaptureScreenSession>();
        m_session->setSources(sources);
        m_session->setDelegate(m_events.get());
        m_session->setFrameRate(4);
    }
    void cleanup()
    {
        // The session goes first because it holds a bare pointer to the events as its delegate.
        m_session.reset();
        m_events.reset();
        m_stream.reset();
    }

    // Each point is in the coordinates of the cut picture, and (-1, -1) means that there is
    // nothing to check. The stream covers global x 10 to 329 and y 20 to 259.
    void cut_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QPoint>("blockAt");
        QTest::addColumn<QPoint>("blackAt");
        // Global (100, 70) is (90, 50) in the frame, so the block starts at (10, 10) of the cut
        // and (20, 20) falls inside it.
        QTest::newRow("inside") << QRect(100, 70, 80, 60) << QPoint(20, 20) << QPoint(-1, -1);
        // The cut starts at frame column 290, so only its first 30 columns have pixels behind
        // them; column 70 lies past the frame and must be black.
        QTest::newRow("over the right edge") << QRect(300, 70, 80, 60) << QPoint(-1, -1) << QPoint(70, 10);
        // The stream begins at (10, 20) of the cut, which leaves (5, 5) black. The block begins at
        // (110, 80), so (115, 85) is red.
        QTest::newRow("over the top left") << QRect(0, 0, 150, 100) << QPoint(115, 85) << QPoint(5, 5);
    }

    void cut()
    {
        QFETCH(QRect, rect);
        QFETCH(QPoint, blockAt);
        QFETCH(QPoint, blackAt);
        // Deliberately another format than the one expected of the cut, so the conversion to RGB32
        // is tested too.
        QImage frame(kStreamSize, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        for (int y = 60; y < 90; ++y)
            for (int x = 100; x < 140; ++x)
                frame.setPixelColor(x, y, Qt::red);
        const QImage part = PZStreamFrameSource::cut(frame, QRect(QPoint(10, 20), kStreamSize), rect);
        QCOMPARE(part.size(), rect.size());
        QCOMPARE(part.format(), QImage::Format_RGB32);
        // At one pixel per point nothing is blended, so the colours are compared exactly here, not
        // with near.
        if (blockAt.x() >= 0)
            QCOMPARE(part.pixelColor(blockAt), QColor(Qt::red));
        if (blackAt.x() >= 0)
            QCOMPARE(part.pixelColor(blackAt), QColor(Qt::black));
        // Somewhere the frame's own ground shows.
        bool white = false;
        for (int y = 0; y < part.height() && !white; ++y)
            for (int x = 0; x < part.width() && !white; ++x)
                white = part.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(white);
    }

    // Where the selection lies in the stream's frames, the stream placed by
    // the portal's answer or, where it gives no position, at the screen asked for.
    void theSelectionInTheStreamsFrame_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("framePixels");
        QTest::addColumn<QRect>("expected");
        const QRect left(0, 0, 1280, 800);
        const QRect right(1280, 0, 1024, 768);
        QTest::newRow("one screen") << QRect(100, 50, 300, 200) << true << QPoint(0, 0) << QSize(1280, 800) << left
                                    << QSize(1280, 800) << QRect(100, 50, 300, 200);
        QTest::newRow("right of two side by side")
            << QRect(1380, 60, 300, 200) << true << QPoint(1280, 0) << QSize(1024, 768) << right << QSize(1024, 768)
            << QRect(100, 60, 300, 200);
        // The screen asked for is not where the portal says its stream lies.
        QTest::newRow("stream offset from the screen")
            << QRect(1380, 60, 300, 200) << true << QPoint(1280, 32) << QSize(1024, 736) << right << QSize(1024, 736)
            << QRect(100, 28, 300, 200);
        // The origin must come from the screen: 1380 - 1280 = 100. Taking the missing position as
        // (0, 0) would put the selection at x 1380, outside a frame 1024 wide.
        QTest::newRow("no position: the screen asked for")
            << QRect(1380, 60, 300, 200) << false << QPoint() << QSize(1024, 768) << right << QSize(1024, 768)
            << QRect(100, 60, 300, 200);
        // With the size missing too, the whole rectangle of the screen serves as the stream's
        // area.
        QTest::newRow("no position nor size") << QRect(1380, 60, 300, 200) << false << QPoint() << QSize() << right
                                              << QSize(1024, 768) << QRect(100, 60, 300, 200);
        // The frame has 2560 pixels for 1280 points, so the origin and the size of the selection
        // are both doubled.
        QTest::newRow("twice the pixels") << QRect(100, 50, 300, 200) << true << QPoint(0, 0) << QSize(1280, 800)
                                          << left << QSize(2560, 1600) << QRect(200, 100, 600, 400);
    }

    void theSelectionInTheStreamsFrame()
    {
        QFETCH(QRect, selection);
        QFETCH(bool, hasPosition);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(QRect, screen);
        QFETCH(QSize, framePixels);
        QFETCH(QRect, expected);
        // The two position columns become one optional, empty when the portal gave none. frameRect
        // then takes the area's origin off the selection and scales the result to the frame's
        // pixels: in the offset row 60 - 32 gives y 28, at a scale of one.
        const QRect area = PZStreamSources::streamArea(hasPosition ? std::optional<QPoint>(position) : std::nullopt,
                                                       size, screen);
        QCOMPARE(PZStreamFrameSource::frameRect(selection, area, framePixels), expected);
        // The cut shows those pixels, at one per point of the selection.
        QImage frame(framePixels, QImage::Format_RGB32);
        frame.fill(Qt::white);
        // QRect's bottom and right are the last row and column inside the rectangle, hence the <=
        // in both loops.
        for (int y = expected.top(); y <= expected.bottom(); ++y)
            for (int x = expected.left(); x <= expected.right(); ++x)
                frame.setPixelColor(x, y, Qt::red);
        // The result has the selection's size even where the frame is denser: in the last row 600
        // x 400 pixels become 300 x 200.
        const QImage part = PZStreamFrameSource::cut(frame, area, selection);
        QCOMPARE(part.size(), selection.size());
        // Two of the points lie one pixel in from opposite corners, so a cut that is shifted or
        // wrongly scaled shows white there, while slight blending along the very edge does no
        // harm.
        for (const QPoint& at : {QPoint(1, 1), QPoint(part.width() - 2, part.height() - 2), QPoint(part.width() / 2, part.height() / 2)})
            QVERIFY2(near(part.pixelColor(at), Qt::red), qPrintable(part.pixelColor(at).name()));
    }

    // Follows frames from the stream to the finished movie: one picture for two steps, another for
    // two more, then the file is read back for its size, its number of pictures and its colours.
    void theEngineRecordsTheStreamsFrames()
    {
        // Global (110, 80) is the block's top left in the stream.
        m_session->recordToPath(moviePath(), QRectF(110, 80, 64, 48), QGuiApplication::primaryScreen());
        // A frame sent while the stream is not open is lost, so the open is waited for first.
        QTRY_COMPARE_WITH_TIMEOUT(m_stream->opens.load(), 1, kWait);
        m_stream->send(Qt::blue, Qt::yellow);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("ready"), 1, kWait);
        m_session->startRecording();
        QVERIFY(m_script.microphone->send(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("start"), 1, kWait);
        m_session->waitForPendingWrites();

        quarter(2);
        m_stream->send(Qt::green, Qt::magenta);
        quarter(2);
        m_session->stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        QCOMPARE(m_events->finishError(), 0);
        // Finishing the recording must itself close the stream, and only once; the test's own
        // stream object is still alive here.
        QCOMPARE(m_stream->closes.load(), 1);

        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        QCOMPARE(movie.video.width, 64);
        QCOMPARE(movie.video.height, 48);
        // Four ticks but two packets: a tick that finds the picture unchanged adds none to the
        // movie.
        QCOMPARE(movie.video.packets, 2);
        // The block fills the top left 40 x 30 of the rectangle, the ground the rest.
        QVERIFY2(near(movie.firstPicture.pixelColor(10, 10), Qt::yellow),
                 qPrintable(movie.firstPicture.pixelColor(10, 10).name()));
        // This point lies past the block's 40 columns and 30 rows, so it shows the ground.
        QVERIFY(near(movie.firstPicture.pixelColor(55, 40), Qt::blue));
        QVERIFY(near(movie.lastPicture.pixelColor(10, 10), Qt::magenta));
        QVERIFY(near(movie.lastPicture.pixelColor(55, 40), Qt::green));
    }

    // A desktop's stream may start after the microphone: until its first
    // frame the recording is not ready, so none starts without pictures.
    void theRecordingIsReadyOnlyOnceTheStreamGivesAPicture()
    {
        m_session->recordToPath(moviePath(), QRectF(110, 80, 64, 48), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(m_stream->opens.load(), 1, kWait);
        QVERIFY(m_script.microphone->send(1));
        m_session->waitForPendingWrites();
        // That something does not happen cannot be polled for. The wait keeps the event loop
        // running, so a ready told too early would be delivered before the count is read.
        QTest::qWait(300);
        QCOMPARE(m_events->count("ready"), 0);
        m_stream->send(Qt::blue, Qt::yellow);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("ready"), 1, kWait);
        m_session->startRecording();
        QVERIFY(m_script.microphone->send(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("start"), 1, kWait);
        quarter(2);
        m_session->stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        QCOMPARE(movie.video.width, 64);
        // The movie opens with the stream's first frame, not with an empty picture from the time
        // before it.
        QVERIFY(near(movie.firstPicture.pixelColor(10, 10), Qt::yellow));
    }

    void aStreamThatCannotOpenRefusesTheStartWithItsReason()
    {
        // Set before recordToPath, since open reads it when the session asks for the stream.
        m_stream->refuse = true;
        m_session->recordToPath(moviePath(), QRectF(0, 0, 64, 48), QGuiApplication::primaryScreen());
        QTRY_VERIFY_WITH_TIMEOUT(m_events->errorCodes().contains(PZCaptureError::NoVideoInput), kWait);
        // All messages are joined, so the stream's own reason may be in any of them; what matters
        // is that its text gets through to the delegate.
        QVERIFY2(m_events->errorMessages().join(QLatin1Char(' ')).contains(QLatin1String("no such node")),
                 qPrintable(m_events->errorMessages().join(QLatin1Char(' '))));
        QCOMPARE(m_stream->opens.load(), 0);
    }
};

// The tests need a GUI application, both for the primary screen and for the event loop that the
// waits run.
QTEST_MAIN(tst_StreamFrameSource)
#include "tst_StreamFrameSource.moc"
