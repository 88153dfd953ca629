#pragma once
// What the preview player learns of a movie file before it plays it: whether
// the file could be read at all, whether it is playable and unprotected, its
// tracks and its length. load() reads the file and may take a while: call it
// off the main thread.
#include <QString>

class PZMediaPlayerAsset {
public:
    struct Info {
        // The file could not be read; `error` says why.
        bool failed = false;
        QString error;
        bool playable = false;
        bool hasProtectedContent = false;
        bool hasVideoTrack = false;
        bool hasAudioTrack = false;
        double duration = 0;
    };

    static Info load(const QString& path);
};
