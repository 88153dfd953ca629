#pragma once
// The recorder's small decisions, without a window: the countdown's side, the
// elapsed time as the toolbar reads it, and a fresh name for the movie.
#include <QSizeF>
#include <QString>

class PZRecordScreenRules {
public:
    static constexpr int kCountdownSide = 200;

    // 200 points, or half the selection's smaller side when that is below 200.
    static int countdownSide(const QSizeF& contentSize);
    // "01:15s"; past an hour "1:02:05s"; a negative count gives an empty text.
    static QString durationText(qint64 seconds);
    // A name no other file has in `folder`: "<guid>.mov". The GUID is claimed
    // by creating the file without the extension exclusively, then removed.
    // Empty when it cannot be claimed.
    static QString claimMovieName(const QString& folder, const QString& guid);
};
