#include "Modules/PZMovieModule.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/ModuleLoader.h"

namespace {
template <typename Entry>
Entry* entry(const char* symbol, QString* error)
{
    QString why;
    auto* function = ModuleLoader::function<Entry>(QString::fromLatin1(PZMovieModule::kModule), symbol, &why);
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
    auto* read = entry<ProbeEntry>("ravelo_movie_probe", error);
    if (!read)
        return std::nullopt;
    Probe probe;
    probe.opened = read(path, &probe);
    return probe;
}

QImage PZMovieModule::firstFrame(const QString& path)
{
    auto* read = entry<FirstFrameEntry>("ravelo_movie_first_frame", nullptr);
    return read ? read(path) : QImage();
}

std::optional<PZMovieModule::AudioTags> PZMovieModule::audioTags(const QString& path)
{
    auto* read = entry<AudioTagsEntry>("ravelo_movie_audio_tags", nullptr);
    AudioTags tags;
    if (!read || !read(path, &tags))
        return std::nullopt;
    return tags;
}
