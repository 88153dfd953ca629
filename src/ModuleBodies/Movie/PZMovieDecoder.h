#pragma once
// The movie decoders' side of PZMovieModule: FFmpeg reads the files.
#include "Modules/PZMovieModule.h"

class PZMovieDecoder {
public:
    // False when no decoder understands the file.
    static bool probe(const QString& path, PZMovieModule::Probe* probe);
    static QImage firstFrame(const QString& path);
    // False when the file cannot be opened.
    static bool audioTags(const QString& path, PZMovieModule::AudioTags* tags);
};
