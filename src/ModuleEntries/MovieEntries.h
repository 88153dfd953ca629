#pragma once
// The movie module's entries, looked up by PZMovieModule, and what they fill.
#include <QImage>
#include <QString>

struct PZMovieProbe {
    // False when no decoder understands the file (which is then no movie).
    bool opened = false;
    bool playable = false;
    bool hasProtectedContent = false;
    bool hasVideoTrack = false;
    bool hasAudioTrack = false;
    double duration = 0;
};

struct PZMovieAudioTags {
    QString title;
    QString artist;
    double duration = 0;
    // The last embedded picture; null when there is none.
    QImage artwork;
};

inline constexpr char kMovieModule[] = "ravelo-movie";

extern "C" {
bool ravelo_movie_probe(const QString& path, PZMovieProbe* probe);
QImage ravelo_movie_first_frame(const QString& path);
bool ravelo_movie_audio_tags(const QString& path, PZMovieAudioTags* tags);
}
