/*
 * Reads movie and audio files through entries looked up in the movie module on each call. Every
 * lookup passes through checked(), which logs a failure, and each method then turns a missing
 * entry into its own empty result.
 */
#include "Modules/PZMovieModule.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/ModuleLoader.h"

namespace {
// `why` is a reference, so it shows what the lookup wrote, whichever argument is evaluated first.
template <typename Function>
Function* checked(Function* function, const QString& why, QString* error)
{
    if (!function) {
        PZ_LOG_ERROR("the movie decoders cannot be loaded: %@", why);
        if (error)
            *error = why;
    }
    return function;
}
}  // namespace

std::optional<PZMovieModule::Probe> PZMovieModule::probe(const QString& path, QString* error)
{
    QString why;
    auto* read = checked(RAVELO_MODULE_ENTRY(kMovieModule, ravelo_movie_probe, &why), why, error);
    if (!read)
        return std::nullopt;
    // An empty optional means only that the module is missing; an unreadable file still yields a
    // Probe, with `opened` false.
    Probe probe;
    probe.opened = read(path, &probe);
    return probe;
}

QImage PZMovieModule::firstFrame(const QString& path)
{
    QString why;
    auto* read = checked(RAVELO_MODULE_ENTRY(kMovieModule, ravelo_movie_first_frame, &why), why, nullptr);
    return read ? read(path) : QImage();
}

std::optional<PZMovieModule::AudioTags> PZMovieModule::audioTags(const QString& path)
{
    QString why;
    auto* read = checked(RAVELO_MODULE_ENTRY(kMovieModule, ravelo_movie_audio_tags, &why), why, nullptr);
    AudioTags tags;
    if (!read || !read(path, &tags))
        return std::nullopt;
    return tags;
}
