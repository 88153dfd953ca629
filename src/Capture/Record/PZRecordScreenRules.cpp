/*
 * Stateless helpers that size the countdown, write the elapsed time and find a movie name; the two
 * returning text answer unusable input with an empty string, which callers have to check for.
 */
#include "Capture/Record/PZRecordScreenRules.h"

#include <QDir>
#include <QFile>

#include <algorithm>

int PZRecordScreenRules::countdownSide(const QSizeF& contentSize)
{
    const qreal smaller = std::min(contentSize.width(), contentSize.height());
    if (smaller >= kCountdownSide)
        return kCountdownSide;
    // A smaller side of 150 gives 75; the lower bound turns a negative size into 0.
    return std::max(0, int(smaller / 2));
}

QString PZRecordScreenRules::durationText(qint64 seconds)
{
    if (seconds < 0)
        return {};
    const qint64 hours = seconds / 3600;
    // 3725 seconds are 62 whole minutes, so the remainder leaves 2 and the text reads "1:02:05s".
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    const QString minutesAndSeconds
        = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesAndSeconds + QLatin1Char('s');
    return QStringLiteral("%1:%2s").arg(hours).arg(minutesAndSeconds);
}

QString PZRecordScreenRules::claimMovieName(const QString& folder, const QString& guid)
{
    // A slash would let the name point into another folder.
    if (folder.isEmpty() || guid.isEmpty() || guid.contains(QLatin1Char('/')) || guid.startsWith(QLatin1Char('.')))
        return {};
    const QString claim = QDir(folder).filePath(guid);
    QFile file(claim);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    file.close();
    file.remove();
    const QString movie = claim + QStringLiteral(".mov");
    if (QFile::exists(movie))
        return {};
    return movie;
}
