/*
 * Plays one bundled sound through a player that is created on first need and kept for later plays.
 * Playing, or asking why it cannot play, creates it; stopping and asking whether it plays use only
 * a player that is already there.
 */
#include "Platform/Sound.h"

#include "Platform/Bundle.h"
#include "Platform/SoundPlayback.h"

Sound::Sound(const QString& name, const QString& type, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_type(type)
    , m_path(Bundle::soundResourcePath(name, type))
{
}

Sound::~Sound() = default;

SoundPlayback* Sound::playback() const
{
    // A stored load error blocks further attempts, so a failed load is not repeated for the same
    // object.
    if (!m_playback && m_moduleError.isEmpty() && !m_path.isEmpty()) {
        m_playback = SoundPlayback::create(m_path, m_type, &m_moduleError);
        if (m_playback)
            connect(m_playback.get(), &SoundPlayback::finished, this, &Sound::finished);
    }
    return m_playback.get();
}

QString Sound::unavailableReason() const
{
    if (m_path.isEmpty())
        return QStringLiteral("no bundled sound \"%1.%2\"").arg(m_name, m_type);
    SoundPlayback* player = playback();
    return player ? player->unavailableReason() : m_moduleError;
}

bool Sound::play()
{
    // This call also creates the player used below.
    if (!unavailableReason().isEmpty())
        return false;
    return m_playback->play(m_loops);
}

void Sound::stop()
{
    if (m_playback)
        m_playback->stop();
}

bool Sound::isPlaying() const
{
    return m_playback && m_playback->isPlaying();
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
    // The object has no parent, so after a successful start this connection is what frees it.
    connect(sound, &Sound::finished, sound, &QObject::deleteLater);
    return true;
}
