#pragma once
// Reads a movie back through FFmpeg: its tracks, their lengths and the
// first and last pictures.
#include <QImage>
#include <QList>
#include <QString>

struct MovieTrack {
    bool present = false;
    QString codec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    double start = 0;  // seconds
    double end = 0;    // seconds: the last packet's end
    int packets = 0;
};

struct MovieProbe {
    bool opened = false;
    QString format;
    MovieTrack video;
    MovieTrack audio;
    QImage firstPicture;
    QImage lastPicture;
    double audioRms = 0;       // of the decoded sound, full scale 1
    double toneHz = 0;         // from zero crossings
    double toneOnset = -1;     // seconds to the first sound that is not silence
    QList<double> videoTimes;  // each picture's time, in order

    static MovieProbe read(const QString& path);
    // Whether ffprobe reads the movie without a word of error and finds it some length.
    static bool playsInFfprobe(const QString& path);
};
