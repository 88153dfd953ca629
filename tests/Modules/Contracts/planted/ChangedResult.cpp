// The media module's entry returning what its header does not declare.
#include "ModuleEntries/MediaEntries.h"

class MoviePlayback;
class SoundPlayback;

extern "C" {
MoviePlayback* ravelo_media_sound(const QString&, const QString&)
{
    return nullptr;
}
}
