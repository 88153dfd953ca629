// Sounds against a sound server of the test's own with a null sink, so that
// the audio output is the real one: a sound started again while it plays
// keeps its one stream, and a sound that goes while it plays takes its
// stream with it and leaves the program running.
#include "Platform/Sound.h"
#include "Support/Desktop/SoundSink.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {
SoundSink* g_sink = nullptr;
constexpr int kWait = 30000;
}  // namespace

class tst_SoundServer : public QObject {
    Q_OBJECT
private slots:
    void startedAgainWhilePlayingKeepsItsStream()
    {
        const int played = g_sink->playedSounds();
        Sound sound(QStringLiteral("meetcalling"), QStringLiteral("caf"));
        QVERIFY2(sound.play(), qPrintable(sound.unavailableReason()));
        QTRY_COMPARE_WITH_TIMEOUT(g_sink->playedSounds(), played + 1, kWait);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(sound.play());
            QCoreApplication::processEvents();
        }
        QVERIFY(sound.isPlaying());
        sound.stop();
        // Every stream made meanwhile has gone again: there was one.
        QTRY_VERIFY_WITH_TIMEOUT(g_sink->endedSounds() == g_sink->playedSounds() && g_sink->playedSounds() > played, kWait);
        QCOMPARE(g_sink->playedSounds(), played + 1);
    }

    void goingWhilePlayingTakesItsStream()
    {
        const int ended = g_sink->endedSounds();
        constexpr int kSounds = 30;
        for (int i = 0; i < kSounds; ++i) {
            const int played = g_sink->playedSounds();
            auto sound = std::make_unique<Sound>(QStringLiteral("meetcalling"), QStringLiteral("caf"));
            QVERIFY(sound->play());
            // Playing, with the output asking for more, when it goes.
            QTRY_VERIFY_WITH_TIMEOUT(g_sink->playedSounds() > played, kWait);
            QCoreApplication::processEvents();
            sound.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(g_sink->endedSounds(), ended + kSounds, kWait);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    SoundSink sink;
    QString error;
    if (!folder.isValid() || !sink.start(folder.path(), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_sink = &sink;
    QGuiApplication app(argc, argv);
    tst_SoundServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SoundServer.moc"
