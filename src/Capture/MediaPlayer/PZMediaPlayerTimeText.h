#pragma once
// The player's time label text: whole minutes (hours are not split off) and
// the remaining whole seconds, both truncated; "--:--" without a valid time.
#include <QString>

class PZMediaPlayerTimeText {
public:
    static QString textForTime(double seconds, bool valid);
};
