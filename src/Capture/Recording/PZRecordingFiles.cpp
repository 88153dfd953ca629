/*
 * Builds file paths for recordings and answers version tests against a fixed number. The temporary
 * paths go through uniquePathInFolder with the system's temp folder, while the movie's path is
 * built straight from the time. Nothing here creates a file, so a path stays free only until
 * something is written to it.
 */
#include "Capture/Recording/PZRecordingFiles.h"

#include "Helpers/Utilities/PZCommonUtility.h"
#include "Helpers/Utilities/PZFileUtility.h"

#include <QDir>
#include <QFileInfo>

namespace PZRecordingFiles {

QString recordingFilePath(const QDateTime& now)
{
    // Seconds are the finest part, so two calls within one second give the same path.
    return QStringLiteral("%1/recording %2.mov").arg(documentsDirectory(), now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
}

QString uniquePathInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString first = dir.filePath(name);
    if (!isFilePathExist(first))
        return first;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    // With "recording.jpg" and "recording (1).jpg" taken, n = 1 fails and n = 2 gives "recording
    // (2).jpg". A name without a suffix gets no trailing dot.
    for (int n = 1;; ++n) {
        QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        candidate = dir.filePath(candidate);
        if (!isFilePathExist(candidate))
            return candidate;
    }
}

QString temporaryRecordingImagePath()
{
    return uniquePathInFolder(QDir::tempPath(), QStringLiteral("recording.jpg"));
}

QString temporaryRecordingThumbnailPath()
{
    return uniquePathInFolder(QDir::tempPath(), QStringLiteral("recordingThumbnail.jpg"));
}

QString temporaryRecordingMultipartPath()
{
    return uniquePathInFolder(QDir::tempPath(), QStringLiteral("recording.multipart"));
}

QString temporaryRecordingPngPath()
{
    return uniquePathInFolder(QDir::tempPath(), QStringLiteral("recording.png"));
}

double foundationVersionNumber()
{
    // There is no such library here; a fixed recent number keeps every test true.
    return 1900.0;
}

bool isFoundation833OrLater(double version)
{
    return version >= 833.1;
}

bool isFoundation900OrLater(double version)
{
    return version >= 900.0;
}

}  // namespace PZRecordingFiles
