// The recording engine with scripted sound, screen and clock and the real
// movie writer; each movie is read back through FFmpeg.
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Capture/Recording/PZRecordingCursor.h"
#include "Capture/Recording/PZRecordingFiles.h"
#include "MovieProbe.h"
#include "ScriptedSources.h"
#include "SessionEvents.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace {
// Milliseconds. The polling macros go on as soon as their condition holds, so the long limit costs
// time only when a test fails.
constexpr int kWait = 15000;
// Buffers of 25 ms in one quarter-second tick.
constexpr int kBuffersPerTick = 10;
}  // namespace

class tst_CaptureScreenSession : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Script m_script;
    // Declared before the session and so destroyed after it, because the session's end may still
    // call its delegate.
    std::unique_ptr<SessionEvents> m_events;
    std::unique_ptr<PZCaptureScreenSession> m_session;

    QString moviePath(const QString& name = QStringLiteral("movie.mov")) const { return m_dir.filePath(name); }
    QScreen* screen() const { return QGuiApplication::primaryScreen(); }

    // Records until the writer has started.
    void begin(const QRectF& rect = QRectF(0, 0, 64, 48))
    {
        // A failed check in begin() or finish() returns from the helper alone: the calling test
        // runs on, though it counts as failed.
        m_session->recordToPath(moviePath(), rect, screen());
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("ready"), 1, kWait);
        QVERIFY(m_script.microphone->send(3));  // before the countdown: nothing starts
        m_session->waitForPendingWrites();
        QCOMPARE(m_events->count("start"), 0);
        // From here the next buffer starts the writer and is itself not written. Time zero of the
        // movie is the sound that follows it.
        m_session->startRecording();
        QVERIFY(m_script.microphone->send(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("start"), 1, kWait);
        m_session->waitForPendingWrites();
    }
    // One quarter second: its sound, then its tick.
    void quarter(int count = 1, int buffers = kBuffersPerTick)
    {
        for (int i = 0; i < count; ++i) {
            // Sound goes first, since it moves the time the session reads. Waiting for the writes
            // after each tick lets its work end before the next quarter begins.
            m_script.microphone->send(buffers);
            m_script.clock->tick();
            m_session->waitForPendingWrites();
        }
    }
    void finish(int expectedError = 0)
    {
        // The codes tests expect here: 0 for a good movie, 1 for the size limit, 2 for a failed
        // writer, 3 when no movie came of it.
        m_session->stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        QCOMPARE(m_events->finishError(), expectedError);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The folder lasts as long as the test object, so an earlier test's movie would still lie
        // here and spoil the checks that no file exists.
        QFile::remove(moviePath());
        // New scripts, not cleared ones: counters, flags and colour start afresh. The session must
        // therefore get its sources after this line.
        m_script = Script();
        m_events = std::make_unique<SessionEvents>();
        m_session = std::make_unique<PZCaptureScreenSession>();
        m_session->setSources(m_script.sources());
        m_session->setDelegate(m_events.get());
        // Four pictures a second at most, one for each quarter-second tick.
        m_session->setFrameRate(4);
    }
    void cleanup()
    {
        // Goes before the events: a session destroyed while it records still reports its finish to
        // the delegate.
        m_session.reset();
        m_events.reset();
    }

    void startRefusals_data()
    {
        QTest::addColumn<bool>("withScreen");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("no screen") << false << QRectF(0, 0, 64, 48);
        // One side of zero is enough to refuse, though the height is good.
        QTest::newRow("empty rectangle") << true << QRectF(10, 10, 0, 48);
    }
    void startRefusals()
    {
        QFETCH(bool, withScreen);
        QFETCH(QRectF, rect);
        m_session->recordToPath(moviePath(), rect, withScreen ? screen() : nullptr);
        // The tests see 0 before a recording, 2 while one runs, 3 when paused and 1 once it has
        // stopped.
        QCOMPARE(m_session->status(), 0u);
        QCOMPARE(m_script.microphone->starts.load(), 0);
        m_session->stopRecording();
        // Gives a queued callback time to arrive; without the wait a late event would go unseen.
        QTest::qWait(50);
        QVERIFY(m_events->events().isEmpty());
        QVERIFY(!QFile::exists(moviePath()));
    }

    void secondRecordWhileRecordingIsIgnored()
    {
        begin();
        m_session->recordToPath(moviePath(QStringLiteral("other.mov")), QRectF(0, 0, 32, 32), screen());
        // A second recording would have started the microphone again and changed filePath().
        QCOMPARE(m_script.microphone->starts.load(), 1);
        QCOMPARE(m_session->filePath(), moviePath());
        quarter(2);
        finish();
    }

    void firstSampleAfterCountdownStartsTheMovieAndIsNotWritten()
    {
        begin();
        QCOMPARE(m_session->status(), 2u);
        // Ten buffers after the starting one: 250 ms of sound.
        m_script.microphone->send(10);
        m_script.clock->tick();
        m_session->waitForPendingWrites();
        finish();
        // The whole list is compared, so an error or a second start would fail here too.
        QCOMPARE(m_events->events(), QStringList({"ready", "start", "finish"}));
        QCOMPARE(m_events->finishPath(), moviePath());
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        QCOMPARE(movie.audio.codec, QStringLiteral("aac"));
        // Sound goes in at 48000 a second and is written at 8000.
        QCOMPARE(movie.audio.sampleRate, 8000);
        QCOMPARE(movie.audio.channels, 1);
        // Ten buffers of 25 ms. With the starting buffer it would be 0.275, outside the 0.012
        // allowed, and with the three from before the countdown 0.35.
        QVERIFY2(qAbs(movie.audio.end - 0.25) < 0.012, qPrintable(QString::number(movie.audio.end)));
        QCOMPARE(movie.video.codec, QStringLiteral("h264"));
        QVERIFY2(qAbs(movie.toneHz - 440) < 20, qPrintable(QString::number(movie.toneHz)));
    }

    void stillScreenGivesOneFrameAndChangesGiveMore_data()
    {
        QTest::addColumn<QList<int>>("changedAtTicks");
        QTest::addColumn<int>("frames");
        QTest::newRow("still") << QList<int>{} << 1;
        // One picture at tick 0, then one each for the changes at ticks 2 and 5.
        QTest::newRow("two changes") << QList<int>{2, 5} << 3;
        // The first picture already shows this change, so it brings no second one.
        QTest::newRow("change before the first frame") << QList<int>{0} << 1;
    }
    void stillScreenGivesOneFrameAndChangesGiveMore()
    {
        QFETCH(QList<int>, changedAtTicks);
        QFETCH(int, frames);
        begin();
        for (int t = 0; t < 8; ++t) {
            // Changed before the tick, so that this tick's picture takes it in.
            if (changedAtTicks.contains(t))
                m_script.screen->change(t % 2 ? Qt::blue : Qt::green);
            quarter();
        }
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        QCOMPARE(movie.video.packets, frames);
        // Pictures taken and pictures written agree: none is captured and then thrown away.
        QCOMPARE(m_script.screen->captures.load(), frames);
        // The last picture lasts as long as the sound.
        QVERIFY2(qAbs(movie.video.end - movie.audio.end) < 0.04,
                 qPrintable(QStringLiteral("%1 %2").arg(movie.video.end).arg(movie.audio.end)));
    }

    void changeWhilePictureIsTakenIsNotLost()
    {
        begin();
        // Reported once, from within the first capture. If the session forgot changes after a
        // capture instead of before it, this one would be lost and the count would be 1. The third
        // tick finds nothing new, so it is not 3 either.
        m_script.screen->changeWhileCapturing = true;
        quarter();  // the first picture; the screen changes meanwhile
        quarter();  // so this tick takes another
        quarter();
        finish();
        QCOMPARE(m_script.screen->captures.load(), 2);
    }

    void pauseAndResume_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("soundFirst");
        QTest::newRow("stop while paused") << false << false;
        QTest::newRow("resume, sound acknowledges last") << true << false;
        QTest::newRow("resume, sound acknowledges first") << true << true;
    }
    void pauseAndResume()
    {
        QFETCH(bool, resume);
        QFETCH(bool, soundFirst);
        begin();
        // One second of movie before the pause.
        quarter(4);
        m_session->pauseRecording();
        // In one row the sound side meets the pause before the second request, in the others after
        // it. The outcome must be the same.
        if (soundFirst)
            m_script.microphone->send(1);
        m_session->pauseRecording();  // pending: nothing more
        // The first request suspended the clock; the second must not do so again.
        QCOMPARE(m_script.clock->suspends.load(), 1);
        // The pause is complete only when sound has come after the request, so these buffers bring
        // on the event awaited next.
        m_script.microphone->send(3);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("pause"), 1, kWait);
        QCOMPARE(m_session->status(), 3u);
        // While paused: no tick, and sound is dropped.
        QVERIFY(!m_script.clock->tick());
        // 1.25 s of sound. If it got into the movie, its end would be off by far more than the 0.3
        // allowed below.
        m_script.microphone->send(50);
        m_session->waitForPendingWrites();
        QCOMPARE(m_events->count("pause"), 1);
        if (resume) {
            m_session->resumeRecording();
            m_session->resumeRecording();  // one resume only
            QTRY_COMPARE_WITH_TIMEOUT(m_session->status(), 2u, kWait);
            QCOMPARE(m_events->count("resume"), 1);
            // A still screen would give no new picture; this change makes the second of the two
            // packets counted below.
            m_script.screen->change(Qt::blue);
            quarter(4);
        }
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        // The paused second is not in the movie, and sound and picture stay together.
        const double expected = resume ? 2.0 : 1.0;
        QVERIFY2(qAbs(movie.audio.end - expected) < 0.3, qPrintable(QString::number(movie.audio.end)));
        QVERIFY2(qAbs(movie.video.end - movie.audio.end) < 0.04,
                 qPrintable(QStringLiteral("%1 %2").arg(movie.video.end).arg(movie.audio.end)));
        QCOMPARE(movie.video.packets, resume ? 2 : 1);
    }

    void soundAfterAPauseStaysWithItsPicture()
    {
        begin();
        // The sound falls behind the picture clock before the pause (200 ms a quarter).
        m_script.microphone->tone = false;
        // Eight buffers a tick: after four ticks the pictures stand at 1 s and the sound at 0.8 s.
        // If that gap were carried over the pause, the tone would lie 0.2 s from its picture, five
        // times what is allowed.
        quarter(4, 8);
        m_session->pauseRecording();
        m_script.microphone->send(2);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("pause"), 1, kWait);
        m_script.microphone->send(40);  // a paused second
        m_session->waitForPendingWrites();
        m_session->resumeRecording();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->status(), 2u, kWait);
        // Silence up to here, so the first tone in the movie marks the resume. The buffer that
        // started the movie had the tone too, but it is not written.
        m_script.microphone->tone = true;
        m_script.screen->change(Qt::blue);
        quarter(4);
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        QCOMPARE(movie.videoTimes.size(), 2);
        // The tone starts with the picture taken after the resume.
        QVERIFY2(qAbs(movie.toneOnset - movie.videoTimes.at(1)) < 0.04,
                 qPrintable(QStringLiteral("%1 %2").arg(movie.toneOnset).arg(movie.videoTimes.at(1))));
    }

    void lateSoundKeepsItsPlaceAroundAPauseAndTheStop()
    {
        // The microphone hands its sound on in late blocks, as a sound server
        // may (seconds late): what was heard before the pause comes while
        // paused, what was heard while paused comes after the resume, and the
        // last block after the stop.
        begin();
        // From here send() moves the time and stamps the buffers but hands nothing over.
        m_script.microphone->holding = true;
        m_script.microphone->tone = false;
        quarter(4);
        m_session->pauseRecording();
        // The 40 silent buffers from before the pause arrive after its request. They still belong
        // to the first second of the movie.
        m_script.microphone->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("pause"), 1, kWait);
        m_script.microphone->tone = true;  // heard while paused: not in the movie
        // One second stamped inside the pause and still held back.
        m_script.microphone->send(40);
        m_session->resumeRecording();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->status(), 2u, kWait);
        m_script.microphone->tone = false;
        quarter(2);
        // Hands over 60 buffers at once: 40 with the tone from the pause, then 20 silent ones from
        // after the resume. Placed by arrival instead of by their stamps, the tone would enter the
        // movie at 1.0.
        m_script.microphone->release();
        m_script.microphone->tone = true;
        m_script.screen->change(Qt::blue);
        quarter(2);
        m_session->stopRecording();
        // These 20 buffers were heard before the stop, so the finish has to take them in. Without
        // them the sound would end at 1.5.
        m_script.microphone->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        QCOMPARE(m_events->finishError(), 0);

        const MovieProbe movie = MovieProbe::read(moviePath());
        const QString times = QStringLiteral("tone %1, pictures %2, video end %3, audio end %4")
                                  .arg(movie.toneOnset)
                                  .arg(movie.videoTimes.isEmpty() ? -1 : movie.videoTimes.last())
                                  .arg(movie.video.end)
                                  .arg(movie.audio.end);
        QCOMPARE(movie.videoTimes.size(), 2);
        // The tone starts with the blue picture, two seconds of recording in the movie.
        QVERIFY2(qAbs(movie.toneOnset - movie.videoTimes.at(1)) < 0.04, qPrintable(times));
        // Four quarters before the pause and two after it: 6 x 0.25 = 1.5. The paused second
        // counts nowhere.
        QVERIFY2(qAbs(movie.videoTimes.at(1) - 1.5) < 0.04, qPrintable(times));
        QVERIFY2(qAbs(movie.audio.end - 2.0) < 0.04, qPrintable(times));
        QVERIFY2(qAbs(movie.video.end - movie.audio.end) < 0.04, qPrintable(times));
    }

    void aStarvedPictureClockLosesNoTimeAroundAPause()
    {
        // A busy machine: the frame timer gets no turn for a second and a half
        // before the pause, while the sound runs on; the movie still holds all
        // that was recorded, the picture to its end.
        begin();
        m_script.microphone->tone = false;
        quarter(2);
        // 60 buffers are 1.5 s without a tick, so at the pause the ticks have counted 0.5 s and
        // the sound 2 s.
        m_script.microphone->send(60);
        m_session->pauseRecording();
        // The sound side takes the pause with the next sound.
        m_script.microphone->send(2);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("pause"), 1, kWait);
        m_session->resumeRecording();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->status(), 2u, kWait);
        m_script.microphone->tone = true;
        m_script.screen->change(Qt::blue);
        quarter(4);
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        const QString times = QStringLiteral("tone %1, pictures %2, video end %3, audio end %4")
                                  .arg(movie.toneOnset)
                                  .arg(movie.videoTimes.isEmpty() ? -1 : movie.videoTimes.last())
                                  .arg(movie.video.end)
                                  .arg(movie.audio.end);
        QCOMPARE(movie.videoTimes.size(), 2);
        // 0.5 + 1.5 + 1.0 s. The two buffers that bring on the pause are stamped after its request
        // and left out; with them it would be 3.05.
        QVERIFY2(qAbs(movie.audio.end - 3.0) < 0.04, qPrintable(times));
        QVERIFY2(qAbs(movie.video.end - movie.audio.end) < 0.04, qPrintable(times));
        // What was said after the resume is in the movie, with the picture taken then.
        QVERIFY2(qAbs(movie.toneOnset - 2.0) < 0.04, qPrintable(times));
        // Placed by ticks alone, the blue picture would stand at 0.5.
        QVERIFY2(qAbs(movie.videoTimes.at(1) - 2.0) < 0.04, qPrintable(times));
    }

    void aLateTickStandsForTheQuartersItMissed()
    {
        begin();
        quarter();
        // Four quarters pass before the timer's next turn.
        m_script.microphone->send(4 * kBuffersPerTick);
        m_script.screen->change(Qt::blue);
        // One call for four quarters, and one picture. It is the fifth quarter's turn and the
        // first picture stands at 0, so this one belongs at 4 x 0.25 = 1.0.
        QVERIFY(m_script.clock->tick(4));
        m_session->waitForPendingWrites();
        quarter(2);
        // 1 + 4 + 2 quarters make seven, of which the first counts as time zero: 6 x 0.25 = 1.5.
        QCOMPARE(m_session->countRecordedDuration(), 1.5);
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        QCOMPARE(movie.videoTimes.size(), 2);
        // The first picture stays until the late one, taken at the fourth quarter's turn.
        QVERIFY2(qAbs(movie.videoTimes.at(1) - 1.0) < 0.02, qPrintable(QString::number(movie.videoTimes.at(1))));
        QVERIFY2(qAbs(movie.video.end - movie.audio.end) < 0.04,
                 qPrintable(QStringLiteral("%1 %2").arg(movie.video.end).arg(movie.audio.end)));
    }

    void sizeLimitStopsAtNinetyTwoPercent()
    {
        // In bytes. 92 % of it is 11040, which leaves 960 for what is still to be written at the
        // stop.
        m_session->setMaximumFileSize(12000);
        begin();
        // A new colour before each tick forces a picture, so the file keeps growing. The 200
        // quarters, 50 s, only bound the loop in case the session does not stop itself.
        for (int i = 0; i < 200 && m_session->status() == 2; ++i) {
            m_script.screen->change(i % 2 ? Qt::blue : QColor(i, 255 - i, 7));
            quarter();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        // The test never called stopRecording(): the limit ended the recording, and code 1 tells
        // this from a good finish.
        QCOMPARE(m_events->finishError(), 1);
        QCOMPARE(m_session->status(), 1u);
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        // Stopped near 92 % of the limit; what came after was not added, and
        // what the writer still held and the trailer kept within it.
        QVERIFY2(QFileInfo(moviePath()).size() <= 12000, qPrintable(QString::number(QFileInfo(moviePath()).size())));
    }

    void theSizeLimitKeepsTheSoundThatCameLate()
    {
        // The sound server hands the sound over late, as on a busy machine:
        // the pictures reach the limit before any of it came.
        m_session->setMaximumFileSize(16000);
        begin();
        // Set after begin(), whose starting buffer has to arrive.
        m_script.microphone->holding = true;
        for (int i = 0; i < 200 && m_session->status() == 2; ++i) {
            m_script.screen->change(i % 2 ? Qt::blue : QColor(i, 255 - i, 7));
            quarter();
            QCoreApplication::processEvents();
        }
        // The status turns to 1 at the stop, while the finish still waits for sound. Releasing
        // before this point would not show that sound arriving after the stop is kept.
        QTRY_COMPARE_WITH_TIMEOUT(m_session->status(), 1u, kWait);
        m_script.microphone->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        QCOMPARE(m_events->finishError(), 1);
        // The late sound has to fit as well, so the pictures must not use up the limit by
        // themselves.
        QVERIFY2(QFileInfo(moviePath()).size() <= 16000, qPrintable(QString::number(QFileInfo(moviePath()).size())));
        const MovieProbe movie = MovieProbe::read(moviePath());
        const QString times = QStringLiteral("video end %1, audio end %2, tone %3")
                                  .arg(movie.video.end)
                                  .arg(movie.audio.end)
                                  .arg(movie.toneOnset);
        QVERIFY2(movie.video.packets > 2, qPrintable(times));
        // The sound of the whole movie, heard before the stop, is in it.
        QVERIFY2(movie.audio.packets > 0 && qAbs(movie.audio.end - movie.video.end) < 0.3, qPrintable(times));
        // The tone was on throughout, so an onset near 0 shows that the earliest of the held sound
        // was kept and not just its last part.
        QVERIFY2(qAbs(movie.toneOnset) < 0.1, qPrintable(times));
    }

    void noLimitKeepsRecording()
    {
        // Zero switches the limit off. Ten seconds with 40 different pictures follow, and the
        // status must still be 2.
        m_session->setMaximumFileSize(0);
        begin();
        for (int i = 0; i < 40; ++i) {
            m_script.screen->change(QColor(i * 6, 0, 255 - i * 6));
            quarter();
        }
        QCoreApplication::processEvents();
        QCOMPARE(m_session->status(), 2u);
        finish(0);
    }

    void noMicrophoneReportsAtOnceAndALaterRecordingWorks()
    {
        m_script.microphone->available = false;
        m_session->recordToPath(moviePath(), QRectF(0, 0, 64, 48), screen());
        // 2 s instead of kWait, because the refused start itself must bring the report.
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("error"), 1, 2000);
        QCOMPARE(m_events->errorCodes(), QList<int>{PZCaptureError::NoMicrophone});
        // The error does not end the recording: the status stays at 2 until the stop, which then
        // finishes with 3 and an empty path.
        QCOMPARE(m_session->status(), 2u);
        finish(3);
        QCOMPARE(m_events->finishPath(), QString());
        QVERIFY(!QFile::exists(moviePath()));

        m_script.microphone->available = true;
        // A new list, because finish() waits for a count of one and the old list already holds the
        // first finish.
        m_events = std::make_unique<SessionEvents>();
        m_session->setDelegate(m_events.get());
        begin();
        quarter(2);
        finish(0);
        QVERIFY(MovieProbe::read(moviePath()).audio.present);
    }

    void silentMicrophoneIsReported()
    {
        // The start succeeds, but audioSourceDidStart() is not called. The short timeout below is
        // what brings the error.
        m_script.microphone->speaks = false;
        m_session->setMicrophoneTimeout(300);
        m_session->recordToPath(moviePath(), QRectF(0, 0, 64, 48), screen());
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("error"), 1, kWait);
        // Not NoMicrophone, which stands for a microphone that is missing at the start.
        QCOMPARE(m_events->errorCodes(), QList<int>{PZCaptureError::MicrophoneFailed});
        finish(3);
    }

    void noWriterReportsAndStopFinishesWithoutFile()
    {
        // The folder does not exist, so no file can be opened there.
        m_session->recordToPath(m_dir.filePath(QStringLiteral("missing/folder/movie.mov")), QRectF(0, 0, 64, 48), screen());
        // Asks whether the code is among the errors, not for a count, so another error beside it
        // does no harm.
        QTRY_VERIFY_WITH_TIMEOUT(m_events->errorCodes().contains(PZCaptureError::NoWriter), kWait);
        m_session->startRecording();
        m_script.microphone->send(5);
        m_session->waitForPendingWrites();
        // With a working writer, sound after startRecording() would report a start.
        QCOMPARE(m_events->count("start"), 0);
        finish(3);
        QCOMPARE(m_events->finishPath(), QString());
    }

    void noVideoInputReportsAndStopStillFinishes()
    {
        // The screen refuses but the microphone does not. Sound alone still makes a recording that
        // starts and finishes with 0.
        m_script.screen->available = false;
        m_session->recordToPath(moviePath(), QRectF(0, 0, 64, 48), screen());
        QTRY_VERIFY_WITH_TIMEOUT(m_events->errorCodes().contains(PZCaptureError::NoVideoInput), kWait);
        QCOMPARE(m_session->countRecordedDuration(), 0.0);
        m_session->startRecording();
        // The picture's failure is told before the microphone has started.
        QTRY_VERIFY_WITH_TIMEOUT(m_script.microphone->send(20), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("start"), 1, kWait);
        finish(0);
        QCOMPARE(m_events->count("finish"), 1);
    }

    void writerThatCannotStartEndsAsAnError()
    {
        // On Linux /dev/full can be opened, but writing to it fails as on a full disk. So the
        // session gets as far as ready and fails when the writer starts.
        m_session->recordToPath(QStringLiteral("/dev/full"), QRectF(0, 0, 64, 48), screen());
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("ready"), 1, kWait);
        m_session->startRecording();
        m_script.microphone->send(3);
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("startWriteError"), 1, kWait);
        // It stops itself, and the finish says the writer failed.
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        QCOMPARE(m_events->finishError(), 2);
        QCOMPARE(m_events->count("start"), 0);
        // A device is no regular file, so this fails if the session had put a file of its own in
        // its place.
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    }

    void stopBeforeTheWriterStartedLeavesNoFile()
    {
        m_session->recordToPath(moviePath(), QRectF(0, 0, 64, 48), screen());
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("ready"), 1, kWait);
        // Sound without startRecording() does not start the writer. The finish must then carry no
        // path and leave nothing on the disk.
        m_script.microphone->send(3);
        finish(3);
        QCOMPARE(m_events->finishPath(), QString());
        QVERIFY(!QFile::exists(moviePath()));
    }

    void writerFailureWhileRecordingEndsAsAnError()
    {
        // The disk fills up while recording: files of this process may not grow past 20 kB.
        rlimit before{};
        // The limit holds for the whole process, the later tests included, so the old one is kept
        // to be put back.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process when a write would pass the limit. Ignored, it lets
        // the write fail with an error that the writer can report. This has to come before the
        // limit is lowered.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Only the soft limit: an ordinary process could not raise a lowered hard limit again.
        small.rlim_cur = 20000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        begin();
        for (int i = 0; i < 400 && m_events->count("finish") == 0; ++i) {
            // Steps of 37 degrees (0, 37, 74 and so on) come back to a hue only after 360 turns,
            // so each tick has a new picture to write.
            m_script.screen->change(QColor::fromHsv(i * 37 % 360, 255, 255));
            quarter();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        // The limit goes back before the signal handler. The other way round, a write past the
        // small limit could end the process in between.
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldHandler);
        QCOMPARE(m_events->finishError(), 2);
        QVERIFY(m_events->errorCodes().contains(int(PZCaptureError::WriterFailed)));
        QCOMPARE(m_session->status(), 1u);
    }

    void destroyingARecordingSessionLeavesAPlayableMovie()
    {
        begin();
        quarter(3);
        m_session.reset();
        // Checked without waiting: the finish must have come by the time the destructor returns.
        QCOMPARE(m_events->count("finish"), 1);
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.video.present && movie.audio.present);
        // 0.75 s were recorded, so at most 0.15 s may be missing.
        QVERIFY(movie.audio.end > 0.6);
    }

    // Quit or sign-out right after Stop: the session goes while it still
    // drains the sound the microphone holds back.
    void destroyingAfterTheStopFinishesOrLeavesNoFile_data()
    {
        QTest::addColumn<bool>("holding");
        QTest::addColumn<bool>("arrivesWhileGoing");
        QTest::newRow("at once") << false << false;
        QTest::newRow("sound held back") << true << false;
        QTest::newRow("held sound arrives while it goes") << true << true;
    }
    void destroyingAfterTheStopFinishesOrLeavesNoFile()
    {
        QFETCH(bool, holding);
        QFETCH(bool, arrivesWhileGoing);
        begin();
        m_script.microphone->holding = holding;
        // 1.5 s of recording; in two of the rows its sound is still held back at the stop.
        quarter(6);
        m_session->stopRecording();
        std::atomic<bool> going{false};
        std::thread late;
        if (arrivesWhileGoing)
            late = std::thread([&] {
                // Spins until the main thread is about to destroy the session, so that the sound
                // arrives during it. Either side may win: once the microphone is stopped,
                // release() finds no client and drops the buffers.
                while (!going)
                    std::this_thread::yield();
                m_script.microphone->release();
            });
        going = true;
        m_session.reset();
        // Joined before the checks, since a failed one returns and the thread uses locals of this
        // function. Destroying a std::thread that is still joinable would also end the program.
        if (late.joinable())
            late.join();
        QCOMPARE(m_events->count("finish"), 1);
        QCOMPARE(m_script.microphone->stops.load(), 1);
        // No file at all is accepted too; a file that is there must be a whole movie.
        if (!QFile::exists(moviePath()))
            return;
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        QVERIFY(movie.video.present && movie.audio.present);
        // Sound that never came is silence: the movie is as long as the recording.
        QVERIFY2(qAbs(movie.audio.end - 1.5) < 0.1, qPrintable(QString::number(movie.audio.end)));
    }

    void aDiskRunningLowEndsTheRecordingWithWhatItHas()
    {
        const QStorageInfo disk(m_dir.path());
        QVERIFY(disk.isValid() && disk.bytesAvailable() > 0);
        QVERIFY(m_session->hasRoomToRecord(m_dir.path()));
        begin();
        quarter(4);
        // From here the disk counts as nearly full.
        m_session->setMinimumFreeSpace(disk.bytesAvailable() + 1024LL * 1024 * 1024 * 1024);
        QVERIFY(!m_session->hasRoomToRecord(m_dir.path()));
        // The wait lets real time pass beside the scripted time. After 12 quarters the loop gives
        // up, and the check below decides.
        for (int i = 0; i < 12 && m_events->count("finish") == 0; ++i) {
            quarter();
            QTest::qWait(100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        QCOMPARE(m_events->finishError(), int(PZCaptureScreenSession::DiskFull));
        // The movie is kept and its path given, unlike a finish with 3.
        QCOMPARE(m_events->finishPath(), moviePath());
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        QVERIFY(movie.video.present && movie.audio.present);
        // The four quarters from before the disk ran low. More may have been recorded until the
        // session ended, so there is no upper bound.
        QVERIFY2(movie.audio.end >= 1.0, qPrintable(QString::number(movie.audio.end)));
    }

    void aLostMicrophoneEndsTheRecordingWithWhatItHas()
    {
        begin();
        quarter(4);
        // True means a client was listening, so the session did get the failure.
        QVERIFY(m_script.microphone->fail(QStringLiteral("the sound server went away")));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count("finish"), 1, kWait);
        // A microphone lost on the way still leaves a movie, while one missing from the start ends
        // with 3 and no path.
        QCOMPARE(m_events->finishError(), int(PZCaptureScreenSession::MicrophoneLost));
        QCOMPARE(m_events->finishPath(), moviePath());
        QCOMPARE(m_session->status(), 1u);
        QVERIFY(m_events->errorCodes().contains(int(PZCaptureError::MicrophoneFailed)));
        const MovieProbe movie = MovieProbe::read(moviePath());
        QVERIFY(movie.opened);
        QVERIFY(movie.video.present && movie.audio.present);
        QVERIFY2(qAbs(movie.audio.end - 1.0) < 0.1, qPrintable(QString::number(movie.audio.end)));
        // A later Stop changes nothing.
        m_session->stopRecording();
        QTest::qWait(50);
        QCOMPARE(m_events->count("finish"), 1);
    }

    void oddSizesAreRoundedForTheEncoder()
    {
        m_session->setFrameRate(0);
        begin(QRectF(3, 5, 801.7, 450.2));
        // 801.7 becomes 800 and 450.2 becomes 450: each side goes down to an even number, although
        // 802 would be nearer.
        QCOMPARE(m_session->frameSize(), QSize(800, 450));
        // Taken from the rectangle as asked, not from the frame: 216555, where 800 x 450 would
        // give 216000. Widened to double, 0.6f is slightly above 0.6.
        QCOMPARE(m_session->averageBitRate(), qint64(801.7 * 450.2 * double(0.6f)));
        // Still 4, although the frame rate was set to 0.
        QCOMPARE(m_session->keyFrameInterval(), 4);
        quarter(2);
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        QCOMPARE(movie.video.width, 800);
        QCOMPARE(movie.video.height, 450);
        // The scripted screen starts out red. Encoding shifts colours a little, so this is a bound
        // and not exactly 255.
        QCOMPARE(movie.firstPicture.pixelColor(400, 200).red() > 200, true);
    }

    void soundChannelsAsAsked_data()
    {
        QTest::addColumn<int>("microphoneChannels");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("movieChannels");
        // Asking for 0 keeps the microphone's own number of channels.
        QTest::newRow("stereo kept") << 2 << 0 << 2;
        // Both channels carry the same tone, so their mean is that tone again: 12000 / 32768 is
        // 0.366, and divided by the root of 2 it gives an RMS of 0.259. A plain sum would double
        // it to 0.52 and fail.
        QTest::newRow("stereo mixed to mono") << 2 << 1 << 1;
        QTest::newRow("mono stays mono") << 1 << 1 << 1;
    }
    void soundChannelsAsAsked()
    {
        QFETCH(int, microphoneChannels);
        QFETCH(int, asked);
        QFETCH(int, movieChannels);
        // Set before begin(), which already sends buffers.
        m_script.microphone->channels = microphoneChannels;
        m_session->setAudioChannels(asked);
        begin();
        quarter(4);
        finish();
        const MovieProbe movie = MovieProbe::read(moviePath());
        QCOMPARE(movie.audio.channels, movieChannels);
        QVERIFY2(qAbs(movie.toneHz - 440) < 20, qPrintable(QString::number(movie.toneHz)));
        // The tone at its own strength: 12000 of full scale, RMS about 0.26.
        QVERIFY2(qAbs(movie.audioRms - 0.26) < 0.05, qPrintable(QString::number(movie.audioRms)));
    }

    void averageBitRateAsAsked_data()
    {
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("used");
        // Asking for 0 leaves the choice to the session: 640 x 360 is 230400 pixels, and 0.6 bits
        // for each give 138240.
        QTest::newRow("from the rectangle") << qint64(0) << qint64(640 * 360 * double(0.6f));
        QTest::newRow("one bit per pixel") << qint64(640 * 360) << qint64(640 * 360);
    }
    void averageBitRateAsAsked()
    {
        QFETCH(qint64, asked);
        QFETCH(qint64, used);
        m_session->setAverageBitRate(asked);
        begin(QRectF(0, 0, 640, 360));
        QCOMPARE(m_session->averageBitRate(), used);
        quarter(2);
        finish();
    }

    void recordedDurationCountsQuarterSeconds()
    {
        QCOMPARE(m_session->countRecordedDuration(), 0.0);
        begin();
        quarter(6);
        // A seventh tick, without sound. The first one counts as time zero, so seven ticks make 6
        // x 0.25 = 1.5, where six would make 1.25.
        m_script.clock->tick();
        m_session->waitForPendingWrites();
        QCOMPARE(m_session->countRecordedDuration(), 1.5);
        // The tone gives a level above 1, so the value is not a share of full scale.
        QVERIFY(m_session->audioPowerLevels() > 1.0f);
        finish();
        // Both readings go back to zero with the finish, as before the first recording.
        QCOMPARE(m_session->countRecordedDuration(), 0.0);
        QCOMPARE(m_session->audioPowerLevels(), 0.0f);
    }

    void cursorHotSpotLandsOnThePointer()
    {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        PZRecordingCursor::draw(picture, QPoint(10, 12));
        // The pointer's own pixel is painted, while its left and upper neighbours stay red: the
        // cursor spreads right and down from its hot spot.
        QVERIFY(picture.pixelColor(10, 12) != QColor(Qt::red));
        QCOMPARE(picture.pixelColor(9, 12), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(10, 11), QColor(Qt::red));
        QImage plain(40, 40, QImage::Format_RGB32);
        plain.fill(Qt::red);
        QImage outside = plain.copy();
        // Wholly outside the 40 x 40 picture, so no pixel may change.
        PZRecordingCursor::draw(outside, QPoint(60, 60));
        QCOMPARE(outside, plain);
    }

    void uniqueNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "recording.png"
                              << "recording.png";
        QTest::newRow("taken") << QStringList{"recording.multipart"} << "recording.multipart"
                               << "recording (1).multipart";
        QTest::newRow("two taken") << QStringList{"recording.jpg", "recording (1).jpg"} << "recording.jpg"
                                   << "recording (2).jpg";
        // The lowest free number is taken, not one past the highest: 1 is free although 2 is in
        // use.
        QTest::newRow("gap kept") << QStringList{"recording.jpg", "recording (2).jpg"} << "recording.jpg"
                                  << "recording (1).jpg";
    }
    void uniqueNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (const QString& each : existing) {
            QFile file(folder.filePath(each));
            // Opening for writing creates the file, and an empty one already counts as taken.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(PZRecordingFiles::uniquePathInFolder(folder.path(), name), folder.filePath(expected));
    }

    void temporaryNames()
    {
        QTemporaryDir folder;
        // On Unix TMPDIR names the temporary folder, so the names are sought in this empty one and
        // files left elsewhere cannot change the result.
        qputenv("TMPDIR", folder.path().toUtf8());
        QCOMPARE(PZRecordingFiles::temporaryRecordingPngPath(), QDir(folder.path()).filePath("recording.png"));
        QFile taken(folder.filePath("recording.multipart"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        // The number goes before the extension. The .png name above was free and got none.
        QCOMPARE(PZRecordingFiles::temporaryRecordingMultipartPath(), folder.filePath("recording (1).multipart"));
        qunsetenv("TMPDIR");
    }

    void datedNameInTheDocumentsFolder_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("name");
        // Hours, minutes and seconds have two digits and are parted by dots, not colons: 9:05:31
        // becomes 09.05.31.
        QTest::newRow("leading zeros") << QDateTime(QDate(2016, 3, 7), QTime(9, 5, 31)) << "recording 2016-03-07 09.05.31.mov";
        QTest::newRow("afternoon") << QDateTime(QDate(2023, 11, 28), QTime(23, 59, 4)) << "recording 2023-11-28 23.59.04.mov";
    }
    void datedNameInTheDocumentsFolder()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, name);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The documents folder as the desktop names it.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // Papers is an unusual name, so a path built from a fixed folder name would fail. The
        // folder itself is not made here, since only the path is compared.
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(home.filePath(QStringLiteral("Papers"))).toUtf8());
        // Closed so that the line is on the disk before the folder is looked up.
        dirs.close();
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        const QString path = PZRecordingFiles::recordingFilePath(when);
        // Put back before the check: a failed QCOMPARE returns at once, and later tests share this
        // environment.
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(path, home.filePath(QStringLiteral("Papers/") + name));
    }

    void versionTests_data()
    {
        QTest::addColumn<double>("version");
        QTest::addColumn<bool>("from833");
        QTest::addColumn<bool>("from900");
        // 833 itself does not pass the first test and 833.1 does, whereas 900 itself passes the
        // second.
        QTest::newRow("833.0") << 833.0 << false << false;
        QTest::newRow("833.1") << 833.1 << true << false;
        QTest::newRow("900") << 900.0 << true << true;
    }
    void versionTests()
    {
        QFETCH(double, version);
        QFETCH(bool, from833);
        QFETCH(bool, from900);
        QCOMPARE(PZRecordingFiles::isFoundation833OrLater(version), from833);
        QCOMPARE(PZRecordingFiles::isFoundation900OrLater(version), from900);
    }
};

// Makes the application object first, which screen() needs. The test slots then run in the order
// they are declared, with init() and cleanup() around each data row.
QTEST_MAIN(tst_CaptureScreenSession)
#include "tst_CaptureScreenSession.moc"
