#pragma once
// Linear-PCM sound in a Core Audio Format file ("caff" with a "desc" and a
// "data" chunk) read into samples the audio output plays: the format and the
// frames in the machine's byte order. Compressed formats are refused.
#include <QAudioFormat>
#include <QByteArray>
#include <QString>

class CafAudio {
public:
    // False with `error` set when the bytes are no playable linear-PCM CAF.
    bool read(const QByteArray& file, QString* error = nullptr);

    QAudioFormat format() const { return m_format; }
    // Whole frames only, in native byte order.
    QByteArray pcm() const { return m_pcm; }
    qint64 frameCount() const;

private:
    QAudioFormat m_format;
    QByteArray m_pcm;
};
