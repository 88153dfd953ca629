/*
 * Makes the player through a factory function looked up in the media module and gives the caller
 * sole ownership of the result.
 */
#include "Platform/MoviePlayback.h"

#include "ModuleEntries/MediaEntries.h"
#include "Platform/ModuleLoader.h"

std::unique_ptr<MoviePlayback> MoviePlayback::create(QString* error)
{
    QString why;
    auto* make = RAVELO_MODULE_ENTRY(kMediaModule, ravelo_media_movie, &why);
    if (!make) {
        if (error)
            *error = QStringLiteral("the media player cannot be loaded: %1").arg(why);
        return nullptr;
    }
    return std::unique_ptr<MoviePlayback>(make());
}
