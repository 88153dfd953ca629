#pragma once
// A movie or sound file played to the audio output, its pictures handed over
// as they are due: made by the media module, which brings the media back end
// and the audio libraries, with the first preview that plays.
#include <QImage>
#include <QObject>
#include <QUrl>

#include <memory>

class MoviePlayback : public QObject {
    Q_OBJECT
public:
    enum class Status { NoMedia,
                        Loading,
                        Loaded,
                        Stalled,
                        Buffering,
                        Buffered,
                        EndOfMedia,
                        Invalid };

    using QObject::QObject;
    ~MoviePlayback() override = default;

    // An empty address unloads the file.
    virtual void setSource(const QUrl& url) = 0;
    virtual QUrl source() const = 0;
    // Pictures come with frameChanged() only once asked for.
    virtual void setVideoWanted(bool wanted) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual double playbackRate() const = 0;
    virtual Status status() const = 0;
    // Milliseconds.
    virtual qint64 duration() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;

    // Nothing, with the reason, when the media module is missing.
    static std::unique_ptr<MoviePlayback> create(QString* error);

signals:
    void statusChanged(MoviePlayback::Status status);
    void errorOccurred(const QString& message);
    void playingChanged();
    void playbackRateChanged();
    void positionChanged(qint64 ms);
    void frameChanged(const QImage& frame);
};
