#pragma once
// What plays one bundled sound: made by the media module, which brings the
// audio libraries, on the first sound played.
#include <QObject>
#include <QString>

#include <memory>

class SoundPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SoundPlayback() override = default;

    // Empty when an audio output can play it.
    virtual QString unavailableReason() const = 0;
    // Plays from the start `loops` times (Sound::Infinite: until stop()).
    virtual bool play(int loops) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    // The sound file at `path` ("wav", "caf" or another type the media back
    // end reads); nothing, with the reason, when the media module is missing.
    static std::unique_ptr<SoundPlayback> create(const QString& path, const QString& type, QString* error);

signals:
    void finished();
};
