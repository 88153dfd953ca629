#include "Platform/Sound.h"

#include "Platform/Bundle.h"
#include "Platform/CafAudio.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

Sound::Sound(const QString& name, const QString& type, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_type(type)
    , m_path(Bundle::soundResourcePath(name, type))
{
}

Sound::~Sound() = default;

QString Sound::unavailableReason() const
{
    if (m_path.isEmpty())
        return QStringLiteral("no bundled sound \"%1.%2\"").arg(m_name, m_type);
    if (QMediaDevices::audioOutputs().isEmpty())
        return QStringLiteral("no audio output device (is a sound server running?)");
    return {};
}

bool Sound::play()
{
    if (!unavailableReason().isEmpty())
        return false;
    if (m_type.compare(QLatin1String("caf"), Qt::CaseInsensitive) == 0)
        return playCaf();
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
        m_effect->setLoopCount(m_loops == Infinite ? QSoundEffect::Infinite : qMax(1, m_loops));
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
    m_player->setLoops(m_loops == Infinite ? QMediaPlayer::Infinite : qMax(1, m_loops));
    m_player->setPosition(0);
    m_player->play();
    return true;
}

bool Sound::playCaf()
{
    if (!m_sink) {
        QFile file(m_path);
        CafAudio caf;
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !caf.read(file.readAll(), &error)) {
            qWarning("sound %s.%s is not playable: %s", qPrintable(m_name), qPrintable(m_type), qPrintable(error));
            return false;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isFormatSupported(caf.format())) {
            qWarning("sound %s.%s: the audio output takes no %d Hz, %d-channel sound", qPrintable(m_name),
                     qPrintable(m_type), caf.format().sampleRate(), caf.format().channelCount());
            return false;
        }
        m_pcm = new QBuffer(this);
        m_pcm->setData(caf.pcm());
        m_sink = new QAudioSink(device, caf.format(), this);
        connect(m_sink, &QAudioSink::stateChanged, this, &Sound::cafStateChanged);
    }
    m_sink->stop();
    m_playsLeft = m_loops == Infinite ? -1 : qMax(1, m_loops);
    m_pcm->close();
    m_pcm->open(QIODevice::ReadOnly);
    m_sink->start(m_pcm);
    return m_sink->error() == QAudio::NoError;
}

void Sound::cafStateChanged()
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

void Sound::stop()
{
    if (m_sink)
        m_sink->stop();
    if (m_effect)
        m_effect->stop();
    if (m_player)
        m_player->stop();
}

bool Sound::isPlaying() const
{
    return (m_effect && m_effect->isPlaying()) || (m_sink && m_sink->state() == QAudio::ActiveState)
        || (m_player && m_player->playbackState() == QMediaPlayer::PlayingState);
}

void Sound::setLoops(int loops)
{
    m_loops = loops;
}

bool Sound::playOnce(const QString& name, const QString& type, QString* reason)
{
    auto* sound = new Sound(name, type);
    if (!sound->play()) {
        if (reason)
            *reason = sound->unavailableReason();
        delete sound;
        return false;
    }
    connect(sound, &Sound::finished, sound, &QObject::deleteLater);
    return true;
}
