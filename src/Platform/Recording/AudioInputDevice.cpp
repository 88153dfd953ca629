#include "Platform/Recording/AudioInputDevice.h"

#include "ModuleEntries/MediaEntries.h"
#include "Platform/ModuleLoader.h"
#include "Platform/MoviePlayback.h"
#include "Platform/SoundPlayback.h"

namespace {
// The media module takes the platform classes it implements from the program
// that loads it; one that loads it for the microphone alone holds them too.
[[gnu::used]] const QMetaObject* const kClassesTheModuleTakes[] = {&SoundPlayback::staticMetaObject,
                                                                   &MoviePlayback::staticMetaObject};
}  // namespace

std::unique_ptr<AudioInputDevice> AudioInputDevice::create(QString* error)
{
    QString why;
    auto* make = RAVELO_MODULE_ENTRY(kMediaModule, ravelo_media_audio_input, &why);
    if (!make) {
        if (error)
            *error = QStringLiteral("the sound input cannot be loaded: %1").arg(why);
        return nullptr;
    }
    return std::unique_ptr<AudioInputDevice>(make());
}
