#pragma once
// The hidden folders beside the Downloads folder's files that the web engine
// writes a download into until it is complete, one per download. Inline: the
// web client module sweeps them too, and a module takes from the program only
// what the program's own code holds.
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>

namespace PZWebClientPartFolders {

// What each part folder's name starts with.
inline QString prefix()
{
    return QStringLiteral(".ravelo-download-");
}

// Removes the part folders directly in `downloads` but those in `kept`;
// links are left alone (they are no folder of ours). How many were removed.
inline int removeAllBut(const QString& downloads, const QSet<QString>& kept = {})
{
    if (downloads.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList entries
        = QDir(downloads).entryInfoList({prefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && !kept.contains(entry.absoluteFilePath()))
            removed += QDir(entry.absoluteFilePath()).removeRecursively();
    return removed;
}

}  // namespace PZWebClientPartFolders
