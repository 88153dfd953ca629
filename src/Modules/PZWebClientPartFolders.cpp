/*
 * Finds part folders by their name prefix and deletes them with their contents, counting those
 * fully removed.
 */
#include "Modules/PZWebClientPartFolders.h"

#include <QDir>
#include <QFileInfo>

namespace PZWebClientPartFolders {

QString prefix()
{
    return QStringLiteral(".ravelo-download-");
}

int removeAllBut(const QString& downloads, const QSet<QString>& kept)
{
    // An empty path would make QDir list the current directory.
    if (downloads.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList entries
        = QDir(downloads).entryInfoList({prefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Kept paths are compared as text, so they must be absolute.
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && !kept.contains(entry.absoluteFilePath()))
            removed += QDir(entry.absoluteFilePath()).removeRecursively();
    return removed;
}

}  // namespace PZWebClientPartFolders
