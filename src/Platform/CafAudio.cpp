/*
 * Walks the file's chunks once, noting the stream description and where the samples lie, and only
 * then checks the format, so the two chunks may come in either order. The samples are copied out
 * of the file bytes, cut to whole frames and byte-swapped where the file's order differs from the
 * machine's. The members are filled only after the last check, so a failed read leaves an empty
 * format and no samples.
 */
#include "Platform/CafAudio.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The 32-byte stream description, all big-endian.
struct Description {
    double sampleRate = 0;
    QByteArray formatId;
    quint32 flags = 0;
    quint32 bytesPerPacket = 0;
    quint32 framesPerPacket = 0;
    quint32 channels = 0;
    quint32 bits = 0;
};

constexpr quint32 kFlagIsFloat = 1;
constexpr quint32 kFlagIsLittleEndian = 2;

Description readDescription(const char* d)
{
    Description out;
    // The rate is a big-endian double: its bits are swapped as an integer and then copied, since a
    // cast between the two types would convert the value instead.
    const quint64 rateBits = qFromBigEndian<quint64>(d);
    std::memcpy(&out.sampleRate, &rateBits, sizeof out.sampleRate);
    out.formatId = QByteArray(d + 8, 4);
    out.flags = qFromBigEndian<quint32>(d + 12);
    out.bytesPerPacket = qFromBigEndian<quint32>(d + 16);
    out.framesPerPacket = qFromBigEndian<quint32>(d + 20);
    out.channels = qFromBigEndian<quint32>(d + 24);
    out.bits = qFromBigEndian<quint32>(d + 28);
    return out;
}

}  // namespace

qint64 CafAudio::frameCount() const
{
    // A default format has zero bytes per frame, so an unread or refused file counts no frames
    // instead of dividing by zero.
    const int bytes = m_format.bytesPerFrame();
    return bytes > 0 ? m_pcm.size() / bytes : 0;
}

bool CafAudio::read(const QByteArray& file, QString* error)
{
    m_format = QAudioFormat();
    m_pcm.clear();
    if (file.size() < 8 || !file.startsWith("caff"))
        return fail(error, QStringLiteral("not a CAF file"));
    if (qFromBigEndian<quint16>(file.constData() + 4) != 1)
        return fail(error, QStringLiteral("unknown CAF version"));

    std::optional<Description> desc;
    const char* data = nullptr;
    qint64 dataSize = 0;
    qint64 at = 8;
    while (at + 12 <= file.size()) {
        const QByteArray type = file.mid(at, 4);
        const qint64 size = qFromBigEndian<qint64>(file.constData() + at + 4);
        at += 12;
        const qint64 left = file.size() - at;
        // Only the data chunk may leave its size open (-1: to the end).
        const qint64 length = (size == -1 && type == "data") ? left : size;
        // Checked before the position moves, so it never passes the end and a huge or negative
        // size cannot overflow it.
        if (length < 0 || length > left)
            return fail(error, QStringLiteral("a CAF chunk runs past the end"));
        if (type == "desc") {
            if (length < 32)
                return fail(error, QStringLiteral("short CAF description"));
            desc = readDescription(file.constData() + at);
        } else if (type == "data") {
            if (length < 4)
                return fail(error, QStringLiteral("short CAF data chunk"));
            data = file.constData() + at + 4;  // after the edit count
            dataSize = length - 4;
        }
        at += length;
    }
    if (!desc)
        return fail(error, QStringLiteral("no CAF description"));
    if (!data)
        return fail(error, QStringLiteral("no CAF audio data"));
    if (desc->formatId != "lpcm")
        return fail(error, QStringLiteral("CAF format \"%1\" is not linear PCM").arg(QString::fromLatin1(desc->formatId)));
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (!(desc->sampleRate >= 1000 && desc->sampleRate <= 384000) || desc->channels < 1 || desc->channels > 8)
        return fail(error, QStringLiteral("unusable CAF rate or channel count"));

    QAudioFormat::SampleFormat sample = QAudioFormat::Unknown;
    const bool isFloat = desc->flags & kFlagIsFloat;
    if (isFloat && desc->bits == 32)
        sample = QAudioFormat::Float;
    else if (!isFloat && desc->bits == 16)
        sample = QAudioFormat::Int16;
    else if (!isFloat && desc->bits == 32)
        sample = QAudioFormat::Int32;
    const qsizetype sampleBytes = qsizetype(desc->bits / 8);
    // Frames must be packed without padding: 16-bit stereo needs 2 * 2 = 4 bytes per packet. This
    // also keeps frameBytes above zero for the remainder taken below.
    if (sample == QAudioFormat::Unknown || desc->framesPerPacket != 1 || qsizetype(desc->bytesPerPacket) != sampleBytes * qsizetype(desc->channels))
        return fail(error, QStringLiteral("unsupported CAF sample layout (%1 bits)").arg(desc->bits));

    m_format.setSampleRate(int(desc->sampleRate));
    m_format.setChannelCount(int(desc->channels));
    m_format.setSampleFormat(sample);
    const qint64 frameBytes = desc->bytesPerPacket;
    // Drops a partial last frame and copies the rest: ten data bytes of 16-bit stereo give 10 - 10
    // % 4 = 8, two frames.
    m_pcm = QByteArray(data, dataSize - dataSize % frameBytes);
    const bool little = desc->flags & kFlagIsLittleEndian;
    if (little != (QSysInfo::ByteOrder == QSysInfo::LittleEndian)) {
        char* p = m_pcm.data();
        for (qsizetype i = 0; i + sampleBytes <= m_pcm.size(); i += sampleBytes)
            std::reverse(p + i, p + i + sampleBytes);
    }
    return true;
}
