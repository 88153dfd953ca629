// The recorder's movie writer (its module, as the engine loads it) under a
// size limit, fed busy pictures and a tone until it takes no more: the finished
// file, trailer and all, stays within the limit whatever the pictures' bit
// rate, and plays.
#include "Modules/PZRecordingWriter.h"

#include "MovieProbe.h"
#include "WriterInputs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

using WriterInputs::kQuarterFrames;
using WriterInputs::kRate;
using WriterInputs::noise;
using WriterInputs::tone;

}  // namespace

class tst_RecordingWriterLimit : public QObject {
    Q_OBJECT

private slots:
    void theFinishedMovieStaysWithinTheLimit_data();
    void theFinishedMovieStaysWithinTheLimit();
};

void tst_RecordingWriterLimit::theFinishedMovieStaysWithinTheLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("bitRate");
    QTest::addColumn<int>("keyFrameInterval");
    // The first pictures alone fill it.
    QTest::newRow("16 KiB, the recorder's rate") << qint64(16 * 1024) << qint64(360000) << 4;
    QTest::newRow("120 KiB, the recorder's rate") << qint64(120 * 1024) << qint64(360000) << 4;
    QTest::newRow("400 KiB, the recorder's rate") << qint64(400 * 1024) << qint64(360000) << 4;
    QTest::newRow("1 MiB, 8 Mbit/s, all key pictures") << qint64(1024 * 1024) << qint64(8000000) << 1;
}

void tst_RecordingWriterLimit::theFinishedMovieStaysWithinTheLimit()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, bitRate);
    QFETCH(int, keyFrameInterval);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("movie.mov"));
    QString error;
    const std::unique_ptr<PZRecordingWriter> writer = PZRecordingWriter::create(&error);
    QVERIFY2(writer, qPrintable(error));
    QVERIFY2(writer->open(path, &error), qPrintable(error));
    writer->setSizeLimit(limit);
    QVERIFY2(writer->addVideo(800, 450, bitRate, keyFrameInterval, &error), qPrintable(error));
    QVERIFY2(writer->addAudio(kRate, 1, PZRecordingWriter::SampleFormat::Int16, &error), qPrintable(error));
    QVERIFY2(writer->start(&error), qPrintable(error));

    QRandomGenerator random(7);
    int quarters = 0;
    for (; quarters < 2000 && !writer->isFull(); ++quarters) {
        const QList<qint16> sound = tone(quarters);
        const bool taken = writer->appendAudioAt(sound.constData(), kQuarterFrames, qint64(quarters) * 250000)
            && writer->appendVideo(noise(random), qint64(quarters) * 250);
        // Refused only as full.
        QVERIFY2(taken || writer->isFull(), qPrintable(writer->lastError()));
    }
    QVERIFY2(writer->isFull(), qPrintable(QString::number(quarters)));
    QVERIFY2(writer->finish(), qPrintable(writer->lastError()));

    const qint64 size = QFileInfo(path).size();
    QVERIFY2(size <= limit, qPrintable(QStringLiteral("%1 of %2").arg(size).arg(limit)));
    // Ended at the limit, not long before it.
    QVERIFY2(size >= limit / 2, qPrintable(QStringLiteral("%1 of %2").arg(size).arg(limit)));
    const MovieProbe probe = MovieProbe::read(path);
    QVERIFY(probe.opened);
    QVERIFY(probe.video.packets > 0);
    QVERIFY(probe.audio.packets > 0);
    QVERIFY(MovieProbe::playsInFfprobe(path));
}

QTEST_MAIN(tst_RecordingWriterLimit)
#include "tst_RecordingWriterLimit.moc"
