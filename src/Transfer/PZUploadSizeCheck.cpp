/*
 * Measures local files and whole folders in bytes against a limit and words the refusal.
 */
#include "Transfer/PZUploadSizeCheck.h"

#include "Helpers/Utilities/PZFileUtility.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

quint64 PZUploadSizeCheck::sizeOfPath(const QString& path)
{
    return isDirectoryPath(path) ? folderSizeAtPath(path) : fileSizeAtPath(path);
}

qsizetype PZUploadSizeCheck::firstOversized(const QList<QUrl>& urls, quint64 limit)
{
    for (qsizetype i = 0; i < urls.size(); ++i)
        if (sizeOfPath(urls.at(i).toLocalFile()) > limit)
            return i;
    return -1;
}

QString PZUploadSizeCheck::limitMessage(quint64 limit)
{
    // The shift drops any remainder: 52428800 bytes read as 50, one byte less as 49.
    return StringFormat::fill(localizedString(QStringLiteral("You have exceeded the limit on file size, maxsize is %d mb")),
                              qulonglong(limit >> 20));
}
