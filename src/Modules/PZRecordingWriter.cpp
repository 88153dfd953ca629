/*
 * Creates a recording writer through the movie writer module and hands its ownership to the
 * caller.
 */
#include "Modules/PZRecordingWriter.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "ModuleEntries/MovieWriterEntries.h"
#include "Platform/ModuleLoader.h"

std::unique_ptr<PZRecordingWriter> PZRecordingWriter::create(QString* error)
{
    // Kept locally so the reason is logged even when the caller passes no `error`.
    QString why;
    auto* make = RAVELO_MODULE_ENTRY(kMovieWriterModule, ravelo_moviewriter_create, &why);
    if (!make) {
        PZ_LOG_ERROR("the movie writer cannot be loaded: %@", why);
        if (error)
            *error = why;
        return nullptr;
    }
    return std::unique_ptr<PZRecordingWriter>(make());
}
