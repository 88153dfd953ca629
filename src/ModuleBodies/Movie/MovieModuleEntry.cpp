// The movie module's entries, looked up by PZMovieModule.
#include "ModuleEntries/MovieEntries.h"
#include "ModuleBodies/Movie/PZMovieDecoder.h"

extern "C" {
// C linkage leaves these names unmangled, so they can be looked up by name; each passes its
// arguments to PZMovieDecoder and returns the result unchanged.
bool ravelo_movie_probe(const QString& path, PZMovieModule::Probe* probe)
{
    return PZMovieDecoder::probe(path, probe);
}

QImage ravelo_movie_first_frame(const QString& path)
{
    return PZMovieDecoder::firstFrame(path);
}

bool ravelo_movie_audio_tags(const QString& path, PZMovieModule::AudioTags* tags)
{
    return PZMovieDecoder::audioTags(path, tags);
}
}
