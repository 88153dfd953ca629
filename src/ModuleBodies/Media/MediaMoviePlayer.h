#pragma once
// A movie played through QMediaPlayer to the default audio output, its
// pictures taken from a video sink as images.
#include "Platform/MoviePlayback.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

class MediaMoviePlayer : public MoviePlayback {
    Q_OBJECT
public:
    MediaMoviePlayer();
    ~MediaMoviePlayer() override;

    void setSource(const QUrl& url) override;
    QUrl source() const override;
    void setVideoWanted(bool wanted) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    double playbackRate() const override;
    Status status() const override;
    qint64 duration() const override;
    qint64 position() const override;
    void setPosition(qint64 ms) override;

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QVideoSink* m_sink = nullptr;
};
