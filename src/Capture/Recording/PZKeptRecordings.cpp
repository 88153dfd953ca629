/*
 * Moves finished movies into the videos folder and clears what is left of them elsewhere. keep()
 * picks a free dated name and tries a rename first, falling back to a full copy when the target is
 * on another file system. takeLeftovers() runs that over a folder, testing each movie with plays()
 * and removing pictures afterwards. errno carries the reason for a failed rename from renameNew()
 * to keep(), so nothing may disturb it in between.
 */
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

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matches upper-case hexadecimal in groups of 8-4-4-4-12 without braces. takeLeftovers() deletes
// by this test, so loosening it would put the user's other movies at risk.
bool isRecordingName(const QString& baseName)
{
    static const QRegularExpression guid(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return guid.match(baseName).hasMatch();
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Moves `from` to `to`, which must not exist, within one file system.
// Errno tells why it could not.
bool renameNew(const QString& from, const QString& to)
{
    // The target name was found free earlier, but another program may have taken it since. With
    // this flag the rename then fails instead of replacing that file.
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors go back to the caller with errno intact; keep() needs to see EXDEV to choose
    // the copy.
    if (errno != EINVAL)
        return false;
    // A file system without the flag: a link stands in for it.
    if (::link(encoded(from).constData(), encoded(to).constData()) != 0)
        return false;
    ::unlink(encoded(from).constData());
    return true;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    // One write may take only part of the data, so the loop goes on from where it ended, and a
    // signal merely repeats the call.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// A copy of `from` as `to` on another file system, whole and on its disk, or
// nothing: a full disk or a drive gone mid-way leaves no part behind.
bool copyWhole(const QString& from, const QString& to)
{
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    struct stat source {};
    if (::fstat(in, &source) != 0) {
        ::close(in);
        return false;
    }
    // The copy grows under a hidden name in the target's own folder. The last step is then a
    // rename within one file system, and the final name never shows a half-written movie.
    const QString part = QFileInfo(to).dir().filePath(QStringLiteral(".") + QFileInfo(to).fileName() + QStringLiteral(".part"));
    // O_EXCL makes the copy fail when a file of that name is already there, rather than write into
    // it.
    const int out = ::open(encoded(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool whole = true;
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, buffer.constData(), n))) {
            whole = false;
            break;
        }
        if (n == 0)
            break;
        copied += n;
    }
    ::close(in);
    struct stat written {};
    // The bytes read must equal the size the source had at the start, so a movie that changes
    // length during the copy is refused. Syncing comes before the rename because keep() deletes
    // the original right after success.
    whole = whole && ::fsync(out) == 0 && ::fstat(out, &written) == 0 && copied == qint64(source.st_size)
        && written.st_size == source.st_size;
    // The close stands first so that it runs even after a failure; it can itself report a write
    // error.
    whole = ::close(out) == 0 && whole;
    if (!whole || !renameNew(part, to)) {
        ::unlink(encoded(part).constData());
        return false;
    }
    return true;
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
    // Only the file name of the recorder's path is used; its folder is replaced by the videos
    // folder.
    const QString name = QFileInfo(PZRecordingFiles::recordingFilePath(when)).fileName();
    const QString target = PZRecordingFiles::uniquePathInFolder(folder, name);
    if (renameNew(movie, target))
        return target;
    // Another file system: the original goes only once its copy is whole there.
    if (errno != EXDEV || !copyWhole(movie, target))
        return QString();
    ::unlink(encoded(movie).constData());
    return target;
}

bool PZKeptRecordings::plays(const QString& movie)
{
    const std::optional<PZMovieModule::Probe> probe = PZMovieModule::probe(movie);
    // A movie with sound alone, or of zero length, does not count as playable, and takeLeftovers()
    // removes it.
    return probe && probe->opened && probe->playable && probe->hasVideoTrack && probe->duration > 0;
}

void PZKeptRecordings::removeWithPictures(const QString& movie)
{
    removePictures(movie);
    const QFileInfo file(movie);
    // isFile() follows links, so a dangling link is caught only by isSymLink(). QFile::remove()
    // deletes the link, not what it points to.
    if (file.isFile() || file.isSymLink())
        QFile::remove(file.filePath());
}

void PZKeptRecordings::removePictures(const QString& movie)
{
    const QFileInfo file(movie);
    const QDir dir = file.dir();
    const QString base = file.completeBaseName();
    for (const QString& name : {base + QStringLiteral(".jpg"), base + QStringLiteral(".png")}) {
        const QFileInfo each(dir.filePath(name));
        if (each.isFile() || each.isSymLink())
            QFile::remove(each.filePath());
    }
}

QMap<QString, QString> PZKeptRecordings::takeLeftovers(const QString& folder, QStringList* stayed)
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
            // Dated by its last change, so the name tells when the movie was written, not when it
            // was found.
            const QString target = keep(entry.filePath(), entry.lastModified());
            if (target.isEmpty()) {
                // The user's only copy: it stays until a start can keep it.
                removePictures(entry.filePath());
                if (stayed)
                    stayed->append(entry.filePath());
                continue;
            }
            kept.insert(entry.fileName(), target);
        }
        // Reached by links and movies that do not play, which are deleted here, and by kept
        // movies, which have already moved and leave only their pictures.
        removeWithPictures(entry.filePath());
    }
    return kept;
}

QString PZKeptRecordings::noticeText(const QStringList& kept)
{
    const QString videos = videosFolder();
    QStringList lines;
    for (const QString& path : kept) {
        // Compared as text, so only files directly in the videos folder count as saved; one in a
        // subfolder gets the other message.
        if (QFileInfo(path).path() == videos)
            lines.append(StringFormat::fill(localizedString(QStringLiteral("Your screen recording was saved as %@.")), path));
        else
            lines.append(StringFormat::fill(
                localizedString(QStringLiteral("Your screen recording could not be moved into %@. It is still at %@.")),
                videos, path));
    }
    return lines.join(QLatin1Char('\n'));
}
