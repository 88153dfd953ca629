#pragma once
// One bundled sound through Qt Multimedia: WAV files through QSoundEffect (low
// latency); linear-PCM CAF files, which the media back ends do not read,
// decoded and played straight to the audio output; other types through
// QMediaPlayer.
#include "Platform/SoundPlayback.h"

class QAudioOutput;
class QAudioSink;
class QBuffer;
class QMediaPlayer;
class QSoundEffect;

class MediaSound : public SoundPlayback {
    Q_OBJECT
public:
    MediaSound(const QString& path, const QString& type);
    ~MediaSound() override;

    QString unavailableReason() const override;
    bool play(int loops) override;
    void stop() override;
    bool isPlaying() const override;

private:
    bool playCaf(int loops);
    void cafStateChanged();

    QString m_path;
    QString m_type;
    QSoundEffect* m_effect = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QAudioSink* m_sink = nullptr;
    QBuffer* m_pcm = nullptr;
    int m_playsLeft = 0;
};
