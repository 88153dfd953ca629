#pragma once
// What the movie decoders read of a movie or audio file, through the movie
// module: loaded on the first file read, so a start never maps the decoders.
// Safe from any thread.
#include <QImage>
#include <QString>

#include <optional>

class PZMovieModule {
public:
    struct Probe {
        // False when no decoder understands the file (which is then no movie).
        bool opened = false;
        bool playable = false;
        bool hasProtectedContent = false;
        bool hasVideoTrack = false;
        bool hasAudioTrack = false;
        double duration = 0;
    };
    struct AudioTags {
        QString title;
        QString artist;
        double duration = 0;
        // The last embedded picture; null when there is none.
        QImage artwork;
    };

    // Nothing, with the reason in `error`, when the module cannot be loaded.
    static std::optional<Probe> probe(const QString& path, QString* error = nullptr);
    // The first video frame at full size; null when there is none.
    static QImage firstFrame(const QString& path);
    // Nothing when the file cannot be opened.
    static std::optional<AudioTags> audioTags(const QString& path);

    using ProbeEntry = bool(const QString& path, Probe* probe);
    using FirstFrameEntry = QImage(const QString& path);
    using AudioTagsEntry = bool(const QString& path, AudioTags* tags);
    static constexpr char kModule[] = "ravelo-movie";
};
