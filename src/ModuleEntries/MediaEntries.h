#pragma once
// The media module's entries, looked up by SoundPlayback, MoviePlayback and
// AudioInputDevice: the platform's players and microphone made through Qt
// Multimedia, which the program itself never links.
#include <QString>

class AudioInputDevice;
class MoviePlayback;
class SoundPlayback;

inline constexpr char kMediaModule[] = "ravelo-media";

extern "C" {
SoundPlayback* ravelo_media_sound(const QString& path, const QString& type);
MoviePlayback* ravelo_media_movie();
AudioInputDevice* ravelo_media_audio_input();
}
