/*
 * Keeps one JSON note on disk for each upload in progress and, at a later start, turns the notes
 * still there into a message. write() replaces a note whole, remove() deletes it, and
 * takeLeftovers() reads what is left while emptying the folder, so its result is the only copy of
 * what the notes said. noteKeptMovies() then fills in keptAs, which no note carries; it has to run
 * before keptMoviesNotIn() and noticeText(), which both read that field. Nothing is remembered
 * between calls: the folder and the lists passed in hold all the state.
 */
#include "Transfer/PZUnfinishedUploads.h"

#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
// takeLeftovers() deletes everything in its folder that starts with this, so nothing else kept
// there may use the prefix, and a work folder named without it is not swept.
const QString kPrefix = QStringLiteral("upload-");
// 262144 bytes: a larger file is deleted unread, so that a stray one is not loaded into memory.
constexpr qint64 kMaxNoteBytes = 256 * 1024;

// These words are the note's format. takeLeftovers() compares against the same literals, so a new
// kind has to be added in both places; until then it reads back as Files.
QString kindName(PZUnfinishedUploads::Kind kind)
{
    switch (kind) {
    case PZUnfinishedUploads::Kind::Clip:
        return QStringLiteral("clip");
    case PZUnfinishedUploads::Kind::Recording:
        return QStringLiteral("recording");
    case PZUnfinishedUploads::Kind::Files:
        break;
    }
    return QStringLiteral("files");
}

// A missing key or a value that is no array gives an empty list; entries that are empty or no
// strings are skipped.
QStringList strings(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        if (v.isString() && !v.toString().isEmpty())
            out.append(v.toString());
    return out;
}

// Waits for the disk, which may be busy with much else: never on the caller's thread.
void syncToDisk(const QString& path)
{
    // The note may already be gone when the pool gets here, if the upload ended quickly; the open
    // then fails and the file's sync is skipped.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // The rename is a change to the folder, not to the file, so the folder needs its own sync for
    // the new name to survive a power cut.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The names a.png and b.png become “a.png”, “b.png”. No names give an empty string, by which the
// callers choose the sentence without binders.
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted.append(QStringLiteral("\u201C%1\u201D").arg(n));
    return quoted.join(QStringLiteral(", "));
}

// The recorder's movie has a name of its own making, and this start moved it
// into the videos folder under another: the user hears the name it has now.
QString recordingSentence(const PZUnfinishedUploads::Upload& u, const QString& binders)
{
    const QString what = localizedString(QStringLiteral("your screen recording"));
    const QString sentence = binders.isEmpty()
        ? StringFormat::fill(localizedString(QStringLiteral("The upload of %@ did not finish.")), what)
        : StringFormat::fill(localizedString(QStringLiteral("The upload of %@ to %@ did not finish.")), what, binders);
    // keptAs is empty when noteKeptMovies() found no kept movie under the recording's first name.
    if (u.keptAs.isEmpty())
        return sentence + QLatin1Char(' ') + localizedString(QStringLiteral("The movie could not be kept."));
    return sentence + QLatin1Char(' ')
        + StringFormat::fill(localizedString(QStringLiteral(
                                 "It was saved as \u201C%@\u201D: choose Upload File... in the menu to send it from there.")),
                             u.keptAs);
}
}  // namespace

QString PZUnfinishedUploads::notePath(const QString& workFolder)
{
    // cleanPath drops a trailing slash: "/tmp/s/upload-7/" gives "/tmp/s/upload-7.json", where
    // plain appending would put ".json" inside the work folder.
    return QDir::cleanPath(workFolder) + QStringLiteral(".json");
}

bool PZUnfinishedUploads::write(const QString& workFolder, const Upload& upload)
{
    QJsonObject note;
    note.insert(QStringLiteral("kind"), kindName(upload.kind));
    note.insert(QStringLiteral("names"), QJsonArray::fromStringList(upload.names));
    note.insert(QStringLiteral("binders"), QJsonArray::fromStringList(upload.binders));
    QJsonArray parts;
    // Sizes travel as JSON doubles, which hold whole numbers exactly up to 2^53, far above any
    // real file size.
    for (const Part& part : upload.parts)
        parts.append(QJsonObject{{QStringLiteral("board_id"), part.boardId},
                                 {QStringLiteral("name"), part.name},
                                 {QStringLiteral("size"), double(part.size)}});
    note.insert(QStringLiteral("parts"), parts);
    note.insert(QStringLiteral("started_ms"), double(upload.startedMs));
    const QString path = notePath(workFolder);
    QDir().mkpath(QFileInfo(path).path());
    // Whole or not at all, by a rename over the last note; a leftover part
    // carries the prefix, so the next start removes it.
    const QString part = path + QStringLiteral(".part");
    const QByteArray bytes = QJsonDocument(note).toJson(QJsonDocument::Compact);
    // O_TRUNC lets a part file left by a failed try be reused from empty, and O_NOFOLLOW refuses a
    // link planted under its name. Mode 0600 counts only when the file is created.
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    qint64 written = 0;
    // One call may take only some of the bytes: after 100 of 300 the next starts at offset 100. An
    // interrupted call is repeated; any other failure leaves `written` short, which the check
    // below catches.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // close() stands first so that it runs even after a short write, and its own error counts as a
    // failed note.
    const bool whole = ::close(fd) == 0 && written == bytes.size();
    // Until the rename succeeds the previous note is untouched, so a failure here loses only the
    // update.
    if (!whole || ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    // A run that ends by itself finds the note without it; a power cut needs it on disk.
    QThreadPool::globalInstance()->start([path] { syncToDisk(path); });
    return true;
}

void PZUnfinishedUploads::remove(const QString& workFolder)
{
    QFile::remove(notePath(workFolder));
}

QList<PZUnfinishedUploads::Upload> PZUnfinishedUploads::takeLeftovers(const QString& tempFolder)
{
    QList<Upload> out;
    // QDir takes an empty path as the current directory, which would then be swept.
    if (tempFolder.isEmpty())
        return out;
    const QDir dir(tempFolder);
    // QDir::System brings in broken links and sockets too, which would otherwise stay behind.
    // Sorting by name keeps the order of the result steady.
    const QFileInfoList entries = dir.entryInfoList({kPrefix + QLatin1Char('*')},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Has to come before isDir(), which looks through a link and would send a linked folder to
        // the recursive removal.
        if (entry.isSymLink()) {
            QFile::remove(path);
            continue;
        }
        if (entry.isDir()) {
            QDir(path).removeRecursively();
            continue;
        }
        // suffix() is the text after the last dot, so "upload-7.json.part" counts as "part": it is
        // removed below but not read.
        if (entry.suffix() == QLatin1String("json") && entry.isFile() && entry.size() <= kMaxNoteBytes) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QJsonObject note = QJsonDocument::fromJson(file.readAll()).object();
                Upload upload;
                const QString kind = note.value(QStringLiteral("kind")).toString();
                upload.kind = kind == QLatin1String("clip") ? Kind::Clip
                    : kind == QLatin1String("recording")    ? Kind::Recording
                                                            : Kind::Files;
                upload.names = strings(note.value(QStringLiteral("names")));
                upload.binders = strings(note.value(QStringLiteral("binders")));
                for (const QJsonValue& v : note.value(QStringLiteral("parts")).toArray()) {
                    const QJsonObject part = v.toObject();
                    const QString boardId = part.value(QStringLiteral("board_id")).toString();
                    // A missing size reads as -1 and drops the part, while 0 stays valid for an
                    // empty file. The upload itself is still reported without that part.
                    const qint64 size = qint64(part.value(QStringLiteral("size")).toDouble(-1));
                    if (!boardId.isEmpty() && size >= 0)
                        upload.parts.append({boardId, part.value(QStringLiteral("name")).toString(), size});
                }
                upload.startedMs = qint64(note.value(QStringLiteral("started_ms")).toDouble());
                // Text that does not parse gives an empty object, and there is then nothing to
                // tell.
                if (!note.isEmpty())
                    out.append(upload);
            }
        }
        QFile::remove(path);
    }
    return out;
}

QStringList PZUnfinishedUploads::noteKeptMovies(QList<Upload>& uploads, const QMap<QString, QString>& kept)
{
    // Starts with every kept path and strikes out the claimed ones: with a.mov kept as A1.mov and
    // b.mov as B1.mov, a recording named a.mov gets A1.mov and B1.mov is returned.
    QStringList unclaimed = kept.values();
    for (Upload& u : uploads) {
        if (u.kind != Kind::Recording || u.names.isEmpty())
            continue;
        u.keptAs = kept.value(u.names.first());
        unclaimed.removeAll(u.keptAs);
    }
    return unclaimed;
}

QStringList PZUnfinishedUploads::keptMoviesNotIn(const QList<Upload>& uploads, const QList<Upload>& left)
{
    QStringList out;
    for (const Upload& u : uploads) {
        // Uploads are matched by keptAs alone, as that path is what the user would be told.
        const bool told = std::any_of(left.begin(), left.end(), [&](const Upload& l) { return l.keptAs == u.keptAs; });
        if (!u.keptAs.isEmpty() && !told)
            out.append(u.keptAs);
    }
    return out;
}

QString PZUnfinishedUploads::noticeText(const QList<Upload>& uploads)
{
    QStringList lines;
    for (const Upload& u : uploads) {
        const QString binders = quotedList(u.binders);
        if (u.kind == Kind::Recording) {
            lines.append(recordingSentence(u, binders));
            continue;
        }
        QString what;
        if (u.kind == Kind::Clip || u.names.isEmpty())
            what = localizedString(QStringLiteral("a screen clip"));
        else
            what = quotedList(u.names);
        const QString sentence = binders.isEmpty()
            ? StringFormat::fill(localizedString(QStringLiteral("The upload of %@ did not finish.")), what)
            : StringFormat::fill(localizedString(QStringLiteral("The upload of %@ to %@ did not finish.")), what, binders);
        // The same test as for `what` above; the two must change together, or the advice would not
        // fit the sentence before it.
        const QString how = u.kind == Kind::Clip || u.names.isEmpty()
            ? localizedString(QStringLiteral("Take the screen clip again with Capture Screen... to send it."))
            : localizedString(QStringLiteral("Choose Upload File... in the menu to send it again."));
        lines.append(sentence + QLatin1Char(' ') + how);
    }
    return lines.join(QLatin1Char('\n'));
}
