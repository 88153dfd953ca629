// The media module's entries: sounds, the preview player and the microphone,
// through Qt Multimedia and the audio libraries it brings.
#include "ModuleEntries/MediaEntries.h"
#include "ModuleBodies/Media/MediaAudioInput.h"
#include "ModuleBodies/Media/MediaMoviePlayer.h"
#include "ModuleBodies/Media/MediaSound.h"

extern "C" {
SoundPlayback* ravelo_media_sound(const QString& path, const QString& type)
{
    return new MediaSound(path, type);
}

MoviePlayback* ravelo_media_movie()
{
    return new MediaMoviePlayer;
}

AudioInputDevice* ravelo_media_audio_input()
{
    return new MediaAudioInput;
}
}
