#pragma once
// A bundled sound by name and type ("1356" "wav", "upload" "aiff", "meetcalling"
// "caf"). WAV files go through QSoundEffect (low latency); linear-PCM CAF files,
// which the media back ends do not read, are decoded here and played straight
// to the audio output; other types go through QMediaPlayer.
#include <QObject>
#include <QString>
#include <memory>

class QAudioOutput;
class QAudioSink;
class QBuffer;
class QMediaPlayer;
class QSoundEffect;

class Sound : public QObject {
    Q_OBJECT
public:
    Sound(const QString& name, const QString& type, QObject* parent = nullptr);
    ~Sound() override;

    // Plays from the start. False, and nothing heard, when the sound or an
    // audio output is missing; unavailableReason() says which.
    bool play();
    void stop();
    bool isPlaying() const;
    // Number of plays; Sound::Infinite repeats until stop().
    void setLoops(int loops);
    static constexpr int Infinite = -2;

    QString name() const { return m_name; }
    QString resourcePath() const { return m_path; }
    QString unavailableReason() const;

    // Plays once and lets the sound delete itself when done.
    static bool playOnce(const QString& name, const QString& type, QString* reason = nullptr);

signals:
    void finished();

private:
    bool playCaf();
    void cafStateChanged();

    QString m_name;
    QString m_type;
    QString m_path;
    int m_loops = 1;
    QSoundEffect* m_effect = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QAudioSink* m_sink = nullptr;
    QBuffer* m_pcm = nullptr;
    int m_playsLeft = 0;
};
