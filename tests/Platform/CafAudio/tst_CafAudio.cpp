// Linear-PCM CAF files read into samples for the audio output, and the files
// that are refused.
#include "Platform/CafAudio.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

// CAF stores its header fields big-endian, so the helpers fix the byte order whatever the host:
// be16(1) is the bytes 00 01.
QByteArray be16(quint16 v)
{
    QByteArray b(2, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be64(quint64 v)
{
    QByteArray b(8, 0);
    qToBigEndian(v, b.data());
    return b;
}

// Builds the 32-byte body of a "desc" chunk; format must be exactly four characters, hence the
// space in "aac ". Bytes per packet are derived, with one frame per packet: 16-bit stereo gives 16
// / 8 * 2 = 4.
QByteArray description(double rate, const QByteArray& format, quint32 flags, quint32 channels, quint32 bits)
{
    quint64 rateBits = 0;
    // Copies the bit pattern of the double; a cast would turn the rate into an integer instead.
    std::memcpy(&rateBits, &rate, sizeof rate);
    return be64(rateBits) + format + be32(flags) + be32(bits / 8 * channels) + be32(1) + be32(channels) + be32(bits);
}

// A size of -2 means the body's real length. It cannot be -1, since that is a value the tests
// write into the header. The body is written whole in either case, so the header can be made to
// disagree with it.
QByteArray chunk(const QByteArray& type, const QByteArray& body, qint64 size = -2)
{
    return type + be64(quint64(size == -2 ? body.size() : size)) + body;
}

// Puts a "free" chunk between description and data, so the reader has to skip a chunk it does not
// use. The data chunk opens with a four-byte edit count that its size includes: 4 bytes of samples
// are declared as 8.
QByteArray caf(const QByteArray& desc, const QByteArray& samples, qint64 dataSize = -2)
{
    return QByteArray("caff") + be16(1) + be16(0) + chunk("desc", desc) + chunk("free", QByteArray(6, 'x'))
        + chunk("data", be32(0) + samples, dataSize == -2 ? samples.size() + 4 : dataSize);
}

}  // namespace

class tst_CafAudio : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("sampleFormat");
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint16>("firstSample");
        // 0x1234 then 0x0102 as the file stores them.
        const QByteArray bigEndian = QByteArray::fromHex("12340102");
        const QByteArray littleEndian = QByteArray::fromHex("34120201");
        QTest::newRow("16-bit big-endian mono")
            << caf(description(22050, "lpcm", 0, 1, 16), bigEndian) << int(QAudioFormat::Int16) << 1 << qint64(2) << qint16(0x1234);
        // Flag 2 marks little-endian samples, and flag 1, used further down, marks floats.
        QTest::newRow("16-bit little-endian mono")
            << caf(description(44100, "lpcm", 2, 1, 16), littleEndian) << int(QAudioFormat::Int16) << 1 << qint64(2) << qint16(0x1234);
        // Five bytes at four per stereo frame make one frame; the odd byte is dropped and is no
        // error.
        QTest::newRow("stereo, a partial frame dropped")
            << caf(description(48000, "lpcm", 0, 2, 16), bigEndian + "\x7f") << int(QAudioFormat::Int16) << 2 << qint64(1)
            << qint16(0x1234);
        // Size -1 means the data chunk runs to the end of the file, which is allowed only for the
        // last chunk.
        QTest::newRow("data to the end of the file")
            << caf(description(8000, "lpcm", 0, 1, 16), bigEndian, -1) << int(QAudioFormat::Int16) << 1 << qint64(2) << qint16(0x1234);
        // Eight bytes at four per frame make two frames. The last column is a filler, as reads()
        // compares the first sample for 16-bit files only.
        QTest::newRow("32-bit float") << caf(description(22050, "lpcm", 1 | 2, 1, 32), QByteArray(8, 0)) << int(QAudioFormat::Float)
                                      << 1 << qint64(2) << qint16(0);
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, sampleFormat);
        QFETCH(int, channels);
        QFETCH(qint64, frames);
        QFETCH(qint16, firstSample);
        CafAudio audio;
        QString error;
        QVERIFY2(audio.read(file, &error), qPrintable(error));
        QCOMPARE(int(audio.format().sampleFormat()), sampleFormat);
        QCOMPARE(audio.format().channelCount(), channels);
        QCOMPARE(audio.frameCount(), frames);
        if (sampleFormat == QAudioFormat::Int16) {
            const QByteArray pcm = audio.pcm();
            QVERIFY(pcm.size() >= 2);
            // Reads in the host's byte order, so both the big-endian and the little-endian file
            // must have been converted to it to give 0x1234.
            QCOMPARE(qFromUnaligned<qint16>(pcm.constData()), firstSample);
        }
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        const QByteArray samples = QByteArray::fromHex("12340102");
        QTest::newRow("not CAF") << QByteArray("RIFF....WAVEfmt ") << "not a CAF file";
        QTest::newRow("compressed") << caf(description(44100, "aac ", 0, 1, 16), samples) << "not linear PCM";
        // Six bytes are two whole 24-bit frames, so the sample width is the only ground for
        // refusing.
        QTest::newRow("24-bit") << caf(description(44100, "lpcm", 0, 1, 24), QByteArray(6, 0)) << "unsupported";
        // Put together by hand, here and in the next row, because caf() writes both chunks.
        QTest::newRow("no description") << QByteArray("caff") + be16(1) + be16(0) + chunk("data", be32(0) + samples)
                                        << "no CAF description";
        QTest::newRow("no data") << QByteArray("caff") + be16(1) + be16(0) + chunk("desc", description(44100, "lpcm", 0, 1, 16))
                                 << "no CAF audio data";
        QByteArray cut = caf(description(44100, "lpcm", 0, 1, 16), samples);
        // The samples come last, so this leaves 5 of the 8 bytes that the data chunk declares.
        cut.chop(3);
        QTest::newRow("cut short") << cut << "past the end";
        // 2^62 is still positive as a signed 64-bit number, so it is not mistaken for the -1 that
        // means "to the end".
        QTest::newRow("a huge chunk size") << caf(description(44100, "lpcm", 0, 1, 16), samples, qint64(1) << 62) << "past the end";
        // Zero channels also make the bytes per frame zero, which could not serve as a divisor for
        // the frame count.
        QTest::newRow("no channels") << caf(description(44100, "lpcm", 0, 0, 16), samples) << "channel";
    }
    void refuses()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        CafAudio audio;
        QString error;
        QVERIFY(!audio.read(file, &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        // A refused file must leave no samples behind.
        QVERIFY(audio.pcm().isEmpty());
    }

    void bundledCallingSoundIsPlayable()
    {
        QFile file(QStringLiteral(":/sounds/meetcalling.caf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        CafAudio audio;
        QString error;
        QVERIFY2(audio.read(file.readAll(), &error), qPrintable(error));
        // About a second and a half: long enough to hear, short enough to end.
        const double seconds = double(audio.frameCount()) / audio.format().sampleRate();
        QVERIFY2(seconds > 0.5 && seconds < 3, qPrintable(QString::number(seconds)));
    }
};

QTEST_APPLESS_MAIN(tst_CafAudio)
#include "tst_CafAudio.moc"
