#include "Capture/Recording/PZKeptRecordings.h"

#include "Capture/Recording/PZRecordingFiles.h"
#include "Modules/PZMovieModule.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

bool isRecordingName(const QString& baseName)
{
    static const QRegularExpression guid(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return guid.match(baseName).hasMatch();
}

}  // namespace

QString PZKeptRecordings::videosFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return folder.isEmpty() ? QDir::home().filePath(QStringLiteral("Videos")) : QDir::cleanPath(folder);
}

QString PZKeptRecordings::keep(const QString& movie, const QDateTime& when)
{
    const QFileInfo file(movie);
    if (!file.isFile() || file.isSymLink())
        return QString();
    const QString folder = videosFolder();
    if (!QDir().mkpath(folder))
        return QString();
    const QString name = QFileInfo(PZRecordingFiles::recordingFilePath(when)).fileName();
    const QString target = PZRecordingFiles::uniquePathInFolder(folder, name);
    // Across file systems rename copies, then removes the original.
    if (!QFile::rename(movie, target))
        return QString();
    return target;
}

bool PZKeptRecordings::plays(const QString& movie)
{
    const std::optional<PZMovieModule::Probe> probe = PZMovieModule::probe(movie);
    return probe && probe->opened && probe->playable && probe->hasVideoTrack && probe->duration > 0;
}

void PZKeptRecordings::removeWithPictures(const QString& movie)
{
    const QFileInfo file(movie);
    const QDir dir = file.dir();
    const QString base = file.completeBaseName();
    for (const QString& name : {file.fileName(), base + QStringLiteral(".jpg"), base + QStringLiteral(".png")}) {
        const QFileInfo each(dir.filePath(name));
        if (each.isFile() || each.isSymLink())
            QFile::remove(each.filePath());
    }
}

QMap<QString, QString> PZKeptRecordings::takeLeftovers(const QString& folder)
{
    QMap<QString, QString> kept;
    if (folder.isEmpty())
        return kept;
    // Names matched by hand: a name filter would compile a regular expression.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().endsWith(QLatin1String(".mov")) || !isRecordingName(entry.completeBaseName()))
            continue;
        // A link is never followed, only removed.
        if (!entry.isSymLink() && plays(entry.filePath())) {
            const QString target = keep(entry.filePath(), entry.lastModified());
            if (!target.isEmpty())
                kept.insert(entry.fileName(), target);
        }
        removeWithPictures(entry.filePath());
    }
    return kept;
}

QString PZKeptRecordings::noticeText(const QStringList& kept)
{
    QStringList lines;
    for (const QString& path : kept)
        lines.append(StringFormat::fill(localizedString(QStringLiteral("Your screen recording was saved as %@.")), path));
    return lines.join(QLatin1Char('\n'));
}
