#pragma once
// A movie's length read from the file itself, so that it is known before any
// player has loaded the movie.
#include <QString>

#include <optional>

class PZMovieDuration {
public:
    // Seconds; nothing when the file cannot be read as a movie.
    static std::optional<double> secondsOfFile(const QString& path);
    // Whole seconds, cut towards zero; 0 for an unreadable file.
    static quint64 wholeSecondsOfFile(const QString& path);
};
