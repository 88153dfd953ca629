#include "Platform/Recording/AudioInputDevice.h"

#include "Platform/ModuleLoader.h"

std::unique_ptr<AudioInputDevice> AudioInputDevice::create(QString* error)
{
    QString why;
    auto* make
        = ModuleLoader::function<CreateEntry>(QStringLiteral("ravelo-media"), "ravelo_media_audio_input", &why);
    if (!make) {
        if (error)
            *error = QStringLiteral("the sound input cannot be loaded: %1").arg(why);
        return nullptr;
    }
    return std::unique_ptr<AudioInputDevice>(make());
}
