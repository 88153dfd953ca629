#pragma once
// What the movie decoders read of a movie or audio file, through the movie
// module: loaded on the first file read, so a start never maps the decoders.
// Safe from any thread.
#include "ModuleEntries/MovieEntries.h"

#include <QImage>
#include <QString>

#include <optional>

class PZMovieModule {
public:
    using Probe = PZMovieProbe;
    using AudioTags = PZMovieAudioTags;

    // Nothing, with the reason in `error`, when the module cannot be loaded.
    static std::optional<Probe> probe(const QString& path, QString* error = nullptr);
    // The first video frame at full size; null when there is none.
    static QImage firstFrame(const QString& path);
    // Nothing when the file cannot be opened.
    static std::optional<AudioTags> audioTags(const QString& path);
};
