#include "ModuleBodies/Media/MediaSound.h"

#include "Platform/CafAudio.h"
#include "Platform/Sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

MediaSound::MediaSound(const QString& path, const QString& type)
    : m_path(path)
    , m_type(type)
{
}

MediaSound::~MediaSound()
{
    // Stopped before it goes: the audio output's destructor runs the event
    // loop, and a feed still queued for a playing output would reach a
    // stream it has already let go.
    stop();
}

QString MediaSound::unavailableReason() const
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return QStringLiteral("no audio output device (is a sound server running?)");
    return {};
}

bool MediaSound::play(int loops)
{
    if (m_type.compare(QLatin1String("caf"), Qt::CaseInsensitive) == 0)
        return playCaf(loops);
    const QUrl source(QStringLiteral("qrc") + m_path);
    if (m_type.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
        if (!m_effect) {
            m_effect = new QSoundEffect(this);
            m_effect->setSource(source);
            connect(m_effect, &QSoundEffect::playingChanged, this, [this] {
                if (!m_effect->isPlaying())
                    emit finished();
            });
            // A file that does not decode never starts playing.
            connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
                if (m_effect->status() == QSoundEffect::Error)
                    emit finished();
            });
        }
        m_effect->setLoopCount(loops == Sound::Infinite ? QSoundEffect::Infinite : qMax(1, loops));
        m_effect->play();
        return true;
    }
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        m_player->setSource(source);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                emit finished();
        });
    }
    m_player->setLoops(loops == Sound::Infinite ? QMediaPlayer::Infinite : qMax(1, loops));
    m_player->setPosition(0);
    m_player->play();
    return true;
}

bool MediaSound::playCaf(int loops)
{
    if (!m_sink) {
        QFile file(m_path);
        CafAudio caf;
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !caf.read(file.readAll(), &error)) {
            qWarning("sound %s is not playable: %s", qPrintable(m_path), qPrintable(error));
            return false;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isFormatSupported(caf.format())) {
            qWarning("sound %s: the audio output takes no %d Hz, %d-channel sound", qPrintable(m_path),
                     caf.format().sampleRate(), caf.format().channelCount());
            return false;
        }
        m_pcm = new QBuffer(this);
        m_pcm->setData(caf.pcm());
        m_sink = new QAudioSink(device, caf.format(), this);
        connect(m_sink, &QAudioSink::stateChanged, this, &MediaSound::cafStateChanged);
    }
    m_playsLeft = loops == Sound::Infinite ? -1 : qMax(1, loops);
    // Still playing: from the start again on the same stream. Opening a
    // stream waits on the sound server, and streams made one after another
    // pile up there.
    if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState) {
        m_pcm->seek(0);
        return true;
    }
    m_sink->stop();
    m_pcm->close();
    m_pcm->open(QIODevice::ReadOnly);
    m_sink->start(m_pcm);
    return m_sink->error() == QAudio::NoError;
}

void MediaSound::cafStateChanged()
{
    // Idle with the buffer read to its end: this pass has been played.
    if (m_sink->state() != QAudio::IdleState || !m_pcm->atEnd())
        return;
    if (m_playsLeft > 0)
        --m_playsLeft;
    m_sink->stop();
    if (m_playsLeft == 0) {
        emit finished();
        return;
    }
    // Again, once this state change is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pcm->seek(0);
            m_sink->start(m_pcm);
        },
        Qt::QueuedConnection);
}

void MediaSound::stop()
{
    if (m_sink)
        m_sink->stop();
    if (m_effect)
        m_effect->stop();
    if (m_player)
        m_player->stop();
}

bool MediaSound::isPlaying() const
{
    return (m_effect && m_effect->isPlaying()) || (m_sink && m_sink->state() == QAudio::ActiveState)
        || (m_player && m_player->playbackState() == QMediaPlayer::PlayingState);
}
