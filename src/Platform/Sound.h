#pragma once
// A bundled sound by name and type ("1356" "wav", "upload" "aiff", "meetcalling"
// "caf"). The playing itself is the media module's (loaded with the first sound
// asked for): WAV files through a low-latency effect, linear-PCM CAF files
// decoded here and played straight to the audio output, other types through
// the media back end.
#include <QObject>
#include <QString>
#include <memory>

class SoundPlayback;

class Sound : public QObject {
    Q_OBJECT
public:
    Sound(const QString& name, const QString& type, QObject* parent = nullptr);
    ~Sound() override;

    // Plays from the start. False, and nothing heard, when the sound, the
    // media module or an audio output is missing; unavailableReason() says which.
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
    // Made on first use, so that a sound never played never loads the module.
    SoundPlayback* playback() const;

    QString m_name;
    QString m_type;
    QString m_path;
    int m_loops = 1;
    mutable std::unique_ptr<SoundPlayback> m_playback;
    mutable QString m_moduleError;
};
