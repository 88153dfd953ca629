#include "ModuleBodies/Media/MediaMoviePlayer.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QImage>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace {
// A frame as a picture, converted on the CPU. Asked with GL at hand, the
// converter makes a GL context on this thread and keeps it, with the GL
// driver and its compiler (tens of MB and a thread per core), for the rest
// of the run; raster widgets are what tells it not to, and the setting is
// held only while it converts, as the web sign-in windows need GL.
QImage pictureOf(const QVideoFrame& frame)
{
    const bool raster = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    QImage image = frame.toImage();
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, raster);
    return image;
}

MoviePlayback::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MoviePlayback::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MoviePlayback::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MoviePlayback::Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return MoviePlayback::Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return MoviePlayback::Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return MoviePlayback::Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return MoviePlayback::Status::EndOfMedia;
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return MoviePlayback::Status::Invalid;
}
}  // namespace

MediaMoviePlayer::MediaMoviePlayer()
    : m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { emit statusChanged(statusOf(status)); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& message) {
        if (error != QMediaPlayer::NoError)
            emit errorOccurred(message);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MoviePlayback::playingChanged);
    connect(m_player, &QMediaPlayer::playbackRateChanged, this, &MoviePlayback::playbackRateChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MoviePlayback::positionChanged);
}

MediaMoviePlayer::~MediaMoviePlayer()
{
    disconnect(m_player, nullptr, this, nullptr);
    // The player goes first, while its video sink still exists.
    delete m_player;
    m_player = nullptr;
}

void MediaMoviePlayer::setSource(const QUrl& url)
{
    m_player->setSource(url);
}

QUrl MediaMoviePlayer::source() const
{
    return m_player->source();
}

void MediaMoviePlayer::setVideoWanted(bool wanted)
{
    if (wanted == (m_sink != nullptr))
        return;
    if (!wanted) {
        m_player->setVideoOutput(nullptr);
        delete m_sink;
        m_sink = nullptr;
        return;
    }
    m_sink = new QVideoSink(this);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // The sink also hands over an empty frame when the pipeline is torn down.
        if (!frame.isValid())
            return;
        const QImage image = pictureOf(frame);
        if (!image.isNull())
            emit frameChanged(image);
    });
    m_player->setVideoOutput(m_sink);
}

void MediaMoviePlayer::play()
{
    m_player->play();
}

void MediaMoviePlayer::pause()
{
    m_player->pause();
}

bool MediaMoviePlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double MediaMoviePlayer::playbackRate() const
{
    return m_player->playbackRate();
}

MoviePlayback::Status MediaMoviePlayer::status() const
{
    return statusOf(m_player->mediaStatus());
}

qint64 MediaMoviePlayer::duration() const
{
    return m_player->duration();
}

qint64 MediaMoviePlayer::position() const
{
    return m_player->position();
}

void MediaMoviePlayer::setPosition(qint64 ms)
{
    m_player->setPosition(ms);
}
