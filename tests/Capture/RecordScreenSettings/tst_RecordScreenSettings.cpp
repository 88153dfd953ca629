// The capture-input recorder's picture and sound settings, and what the
// recording session makes of them.
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Capture/Recording/PZRecordScreenSettings.h"
#include "MovieProbe.h"
#include "ScriptedSources.h"
#include "SessionEvents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using Settings = PZRecordScreenSettings;
using Duration = PZRecordScreenSettings::FrameDuration;
// Takes the settings from plain sums to a finished movie: frame rates and frame durations turned
// into each other, the cap that a slow screen input sets, and then a session given the settings by
// apply() and run on scripted sources. The session reports asynchronously, so the tests wait for
// its events before they go on: ready, start, finish. A Duration is a value over a timescale, {1,
// 4} being a quarter of a second, and is declared as a metatype so that it can stand in the data
// columns.
Q_DECLARE_METATYPE(Duration)

class tst_RecordScreenSettings : public QObject {
    Q_OBJECT

private slots:
    void theMovieIsMadeWithThem_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("bitRate");
        QTest::newRow("1280 by 720") << QRectF(0, 0, 1280, 720) << 1280 << 720 << qint64(921600);
        // The frame drops the fractions, 300 by 150, but the bit rate comes from the full sides:
        // 300.7 times 150.2 is 45165.14, cut to 45165, where 300 times 150 would give 45000.
        QTest::newRow("fractions truncated") << QRectF(10.5, 3, 300.7, 150.2) << 300 << 150 << qint64(45165);
        QTest::newRow("the default selection") << QRectF(320, 225, 800, 450) << 800 << 450 << qint64(360000);
    }
    // What the settings are for: the session they are applied to writes a
    // movie of the area's size, at their bit rate, with mono sound from a
    // stereo microphone.
    void theMovieIsMadeWithThem()
    {
        QFETCH(QRectF, area);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, bitRate);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Script script;
        script.microphone->channels = 2;
        SessionEvents events;
        PZCaptureScreenSession session;
        session.setSources(script.sources());
        session.setDelegate(&events);
        const Settings settings(area, Settings::kFrameRate, 0);
        settings.apply(session);
        const QString path = dir.filePath(QStringLiteral("m.mov"));
        session.recordToPath(path, area, QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, 10000);
        session.startRecording();
        QVERIFY(script.microphone->send(1));
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, 10000);
        // Each turn gives sound, then a clock tick, and waits for the writes, so that the stop
        // below does not overtake them.
        for (int i = 0; i < 4; ++i) {
            script.microphone->send(10);
            script.clock->tick();
            session.waitForPendingWrites();
        }
        QCOMPARE(session.averageBitRate(), bitRate);
        // One key frame a second: every fourth frame at 4 frames a second, and every second one at
        // the capped rate of 2 in the last test.
        QCOMPARE(session.keyFrameInterval(), 4);
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, 10000);
        QCOMPARE(events.finishError(), 0);
        // Read after the finish event, since the movie file is not complete before it.
        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.opened);
        QCOMPARE(movie.video.width, width);
        QCOMPARE(movie.video.height, height);
        QCOMPARE(movie.audio.channels, Settings::kAudioChannels);
        QCOMPARE(movie.audio.sampleRate, Settings::kAudioSampleRate);
    }

    void framesPerSecondAndFrameDurations_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<Duration>("duration");
        QTest::addColumn<float>("back");
        QTest::newRow("4") << 4.0f << Duration{1, 4} << 4.0f;
        QTest::newRow("fraction truncated") << 30.9f << Duration{1, 30} << 30.0f;
        // 0.5 is cut to a timescale of 0, so the way back has to give 0 and not divide by it.
        QTest::newRow("under one frame a second") << 0.5f << Duration{1, 0} << 0.0f;
        QTest::newRow("none") << 0.0f << Duration{1, 0} << 0.0f;
    }
    void framesPerSecondAndFrameDurations()
    {
        QFETCH(float, rate);
        QFETCH(Duration, duration);
        QFETCH(float, back);
        QCOMPARE(Settings::frameDurationForRate(rate), duration);
        QCOMPARE(Settings::rateForFrameDuration(duration), back);
    }

    void theScreenInputCapsTheFrameRate_data()
    {
        QTest::addColumn<Duration>("inputMinimum");
        QTest::addColumn<float>("inputMaximum");
        QTest::addColumn<float>("effective");
        QTest::newRow("sixty a second: no cap") << Duration{1, 60} << 60.0f << 4.0f;
        QTest::newRow("two a second") << Duration{1, 2} << 2.0f << 2.0f;
        // The input's maximum is timescale over value, 1 / 2 = 0.5, which is below the 4 asked for
        // and so wins.
        QTest::newRow("one every two seconds") << Duration{2, 1} << 0.5f << 0.5f;
        // A value or timescale of zero gives a maximum of 0, which counts as no cap and not as a
        // rate of 0, so the settings' own 4 stays.
        QTest::newRow("not positive") << Duration{0, 60} << 0.0f << 4.0f;
        QTest::newRow("no timescale") << Duration{1, 0} << 0.0f << 4.0f;
    }
    void theScreenInputCapsTheFrameRate()
    {
        QFETCH(Duration, inputMinimum);
        QFETCH(float, inputMaximum);
        QFETCH(float, effective);
        Settings settings(QRectF(0, 0, 640, 360), Settings::kFrameRate, 0);
        settings.setScreenInputMinFrameDuration(inputMinimum);
        QCOMPARE(settings.maximumScreenInputFramerate(), inputMaximum);
        QCOMPARE(settings.effectiveFrameRate(), effective);
    }

    void theSessionRecordsWithThem()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Script script;
        SessionEvents events;
        PZCaptureScreenSession session;
        session.setSources(script.sources());
        session.setDelegate(&events);
        Settings settings(QRectF(0, 0, 321, 200), Settings::kFrameRate, 123456);
        // Set before apply(), so that the session gets the capped 2 frames a second and not 4.
        settings.setScreenInputMinFrameDuration(Duration{1, 2});
        settings.apply(session);
        QCOMPARE(session.frameRate(), 2.0f);
        QCOMPARE(session.maximumFileSize(), quint64(123456));
        QCOMPARE(session.audioChannels(), 1);
        session.recordToPath(dir.filePath(QStringLiteral("m.mov")), QRectF(0, 0, 321, 200),
                             QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, 10000);
        // 321 times 200, the area as selected; the even frame of 320 by 200 would give 64000.
        QCOMPARE(session.averageBitRate(), qint64(64200));
        QCOMPARE(session.keyFrameInterval(), 2);
        // Odd sides are made even for the encoder.
        QCOMPARE(session.frameSize(), QSize(320, 200));
        // startRecording() was not called here; a session stopped when merely ready still has to
        // report its finish.
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, 10000);
    }
};

QTEST_MAIN(tst_RecordScreenSettings)
#include "tst_RecordScreenSettings.moc"
