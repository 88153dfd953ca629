/*
 * Tests playing a bundled sound by name and extension, and the reason given when that cannot be
 * done. The outcome of the second case depends on the machine: with an audio output the sound must
 * play to its end, without one play() must fail and say so.
 */
#include "Platform/Sound.h"

#include <QGuiApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>

class tst_Sound : public QObject {
    Q_OBJECT
private slots:
    void missingSoundSaysWhich()
    {
        Sound sound(QStringLiteral("no-such-sound"), QStringLiteral("caf"));
        QVERIFY(!sound.play());
        QVERIFY(!sound.isPlaying());
        QVERIFY2(sound.unavailableReason().contains(QLatin1String("no-such-sound.caf")),
                 qPrintable(sound.unavailableReason()));
        QString reason;
        QVERIFY(!Sound::playOnce(QStringLiteral("no-such-sound"), QStringLiteral("caf"), &reason));
        // The static call must give the same words as the object, so callers of either can report
        // the failure alike.
        QCOMPARE(reason, sound.unavailableReason());
    }

    void bundledSoundPlaysOrSaysThereIsNoOutput()
    {
        Sound sound(QStringLiteral("beep"), QStringLiteral("wav"));
        QCOMPARE(sound.resourcePath(), QStringLiteral(":/sounds/beep.wav"));
        if (QMediaDevices::audioOutputs().isEmpty()) {
            // Silent, and says why, rather than pretending to play.
            QVERIFY(!sound.play());
            QVERIFY2(sound.unavailableReason().contains(QLatin1String("audio output")),
                     qPrintable(sound.unavailableReason()));
            return;
        }
        QVERIFY(sound.unavailableReason().isEmpty());
        // The spy is in place before play(), so even a very early finish is counted.
        QSignalSpy finished(&sound, &Sound::finished);
        QVERIFY(sound.play());
        QTRY_COMPARE(finished.count(), 1);
    }
};

QTEST_MAIN(tst_Sound)
#include "tst_Sound.moc"
