/*
 * Asks the media module for its sound factory and hands the caller ownership of the player it
 * makes; a failed load gives null and the loader's reason.
 */
#include "Platform/SoundPlayback.h"

#include "ModuleEntries/MediaEntries.h"
#include "Platform/ModuleLoader.h"

std::unique_ptr<SoundPlayback> SoundPlayback::create(const QString& path, const QString& type, QString* error)
{
    QString why;
    auto* make = RAVELO_MODULE_ENTRY(kMediaModule, ravelo_media_sound, &why);
    if (!make) {
        if (error)
            *error = QStringLiteral("the sound player cannot be loaded: %1").arg(why);
        return nullptr;
    }
    return std::unique_ptr<SoundPlayback>(make(path, type));
}
