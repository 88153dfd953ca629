#include "Transfer/PZFolderZipper.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "Threading/BlockingWorker.h"
#include "Threading/ParallelFor.h"
#include "Platform/StringFormat.h"
#include "Transfer/PZRawDeflater.h"
#include "Transfer/PZZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Large files are cut into pieces deflated on several cores; each piece is
// primed with the window before it, so the ratio barely changes.
constexpr qint64 kPiece = 256 * 1024;
constexpr qint64 kWindow = 32 * 1024;
// Small files go to the workers in batches of about this many bytes, so that
// handing out work costs little beside deflating it.
constexpr qint64 kBatch = 256 * 1024;

struct Entry {
    QByteArray path;
    QByteArray name;
    qint64 size = 0;
    qint64 modified = 0;
    quint32 permissions = 0644;
    bool folder = false;
    bool link = false;
    QByteArray target;  // a link's
};

struct Piece {
    int entry = 0;
    qint64 offset = 0;
    qint64 length = 0;
    bool last = false;
};

struct Deflated {
    QByteArray bytes;
    uLong crc = 0;
    bool ok = false;
};

// Reads exactly `length` bytes at `offset`; false on a short read (the file changed).
bool readAt(int fd, qint64 offset, char* into, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::pread(fd, into, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        offset += n;
        length -= n;
    }
    return true;
}

// A run of pieces one worker deflates in one go: one large file's piece, or
// several small files.
struct Job {
    size_t first = 0;
    size_t count = 0;
};

std::vector<Job> jobsOf(const std::vector<Piece>& pieces)
{
    std::vector<Job> jobs;
    qint64 bytes = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (jobs.empty() || bytes + pieces[i].length > kBatch) {
            jobs.push_back({i, 0});
            bytes = 0;
        }
        ++jobs.back().count;
        bytes += pieces[i].length;
    }
    return jobs;
}

class ParallelDeflate {
public:
    ParallelDeflate(const std::vector<Entry>& entries, const std::vector<Piece>& pieces, int level,
                    const std::atomic_bool* stop)
        : m_entries(entries)
        , m_pieces(pieces)
        , m_jobs(jobsOf(pieces))
        , m_level(level)
        , m_stop(stop)
        , m_results(pieces.size())
    {
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        const int workers = int(std::min<size_t>(size_t(cores), std::max<size_t>(1, m_jobs.size())));
        m_ahead = size_t(workers) * 4;
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~ParallelDeflate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (BlockingWorker& worker : m_workers)
            worker.join();
    }

    // The piece's result, in order; waits for it.
    Deflated take(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_waitingFor = index;
        m_done.wait(lock, [&] { return m_results[index].has_value(); });
        Deflated d = std::move(*m_results[index]);
        m_results[index].reset();
        const bool jobWritten = m_writtenJobs < m_jobs.size() && index + 1 == m_jobs[m_writtenJobs].first + m_jobs[m_writtenJobs].count;
        if (jobWritten)
            ++m_writtenJobs;
        lock.unlock();
        if (jobWritten)
            m_wake.notify_one();
        return d;
    }

private:
    void work()
    {
        PZRawDeflater deflater(m_level);
        QByteArray buffer;
        std::vector<Deflated> done;
        for (;;) {
            size_t job = 0;
            {
                std::unique_lock lock(m_mutex);
                // Stay a few jobs ahead of the writer, so memory stays flat.
                m_wake.wait(lock, [&] { return m_quit || m_nextJob >= m_jobs.size() || m_nextJob < m_writtenJobs + m_ahead; });
                if (m_quit || m_nextJob >= m_jobs.size())
                    break;
                job = m_nextJob++;
            }
            done.clear();
            for (size_t i = m_jobs[job].first; i < m_jobs[job].first + m_jobs[job].count; ++i)
                done.push_back(deflate(deflater, buffer, m_pieces[i]));
            bool wanted = false;
            {
                std::lock_guard lock(m_mutex);
                for (size_t k = 0; k < done.size(); ++k) {
                    const size_t index = m_jobs[job].first + k;
                    m_results[index] = std::move(done[k]);
                    wanted = wanted || index == m_waitingFor;
                }
            }
            if (wanted)
                m_done.notify_one();
        }
    }

    Deflated deflate(PZRawDeflater& deflater, QByteArray& buffer, const Piece& piece)
    {
        Deflated result;
        if (m_entries[size_t(piece.entry)].folder || m_entries[size_t(piece.entry)].link) {
            result.ok = true;
            return result;
        }
        if (!deflater.isValid() || (m_stop && m_stop->load()))
            return result;
        const int fd = ::open(m_entries[size_t(piece.entry)].path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return result;
        const qint64 before = std::min(kWindow, piece.offset);
        buffer.resize(before + piece.length);
        if (readAt(fd, piece.offset - before, buffer.data(), before + piece.length)) {
            const QByteArrayView all(buffer);
            const QByteArrayView data = all.sliced(before);
            result.bytes = deflater.deflate(all.first(before), data, piece.last);
            result.crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), size_t(data.size()));
            result.ok = !result.bytes.isEmpty();
        }
        ::close(fd);
        return result;
    }

    const std::vector<Entry>& m_entries;
    const std::vector<Piece>& m_pieces;
    const std::vector<Job> m_jobs;
    const int m_level;
    const std::atomic_bool* m_stop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::optional<Deflated>> m_results;
    size_t m_nextJob = 0;
    size_t m_writtenJobs = 0;
    size_t m_waitingFor = 0;
    size_t m_ahead = 1;
    bool m_quit = false;
    std::vector<BlockingWorker> m_workers;
};

bool needsZip64(qint64 size)
{
    // Incompressible data grows a little when deflated; stay clear of the 32-bit limit.
    return size + size / 128 + (1 << 20) >= qint64(0xffffffffLL);
}

// Whether a link at `prefix` (its folder's path in the archive, "" or ending in
// "/") to `target` points inside the archive once unpacked: relative, and never
// above the archive's top on the way.
bool staysInside(const QByteArray& prefix, const QByteArray& target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    qsizetype depth = prefix.count('/');
    for (const QByteArray& part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        depth += part == ".." ? -1 : 1;
        if (depth < 0)
            return false;
    }
    return true;
}

// Walks the folder with plain system calls: tens of thousands of files are
// listed in a few milliseconds, their names kept as the bytes on disk.
// Symbolic links are kept as links when they point inside the folder, else
// left out and named; folders that cannot be listed are left out; a folder
// with nothing below it gets an entry of its own so that it comes back.
void collect(const QByteArray& path, const QByteArray& prefix, std::vector<Entry>& entries, QList<QByteArray>& leftOut)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    const size_t before = entries.size();
    std::vector<QByteArray> folders;
    struct stat st {};
    while (const dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        bool link = d->d_type == DT_LNK;
        if (d->d_type == DT_DIR) {
            folders.emplace_back(n);
            continue;
        }
        if (d->d_type != DT_REG && !link) {
            // Only some file systems leave the type to a stat of its own.
            if (d->d_type != DT_UNKNOWN || ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                folders.emplace_back(n);
                continue;
            }
            link = S_ISLNK(st.st_mode);
            if (!S_ISREG(st.st_mode) && !link)
                continue;
        }
        Entry e;
        e.name = prefix + n;
        e.path = path + '/' + n;
        if (link) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(fd, n, target, sizeof target);
            if (length <= 0 || length >= ssize_t(sizeof target) || !staysInside(prefix, QByteArray(target, length))) {
                leftOut.append(e.name);
                continue;
            }
            e.link = true;
            e.target = QByteArray(target, length);
        }
        // Sizes and times come later, from all cores (statAll).
        entries.push_back(std::move(e));
    }
    const bool listed = ::fstat(fd, &st) == 0;
    ::closedir(dir);
    for (const QByteArray& f : folders)
        collect(path + '/' + f, prefix + f + '/', entries, leftOut);
    if (listed && !prefix.isEmpty() && entries.size() == before) {
        Entry e;
        e.name = prefix;
        e.path = path;
        e.modified = qint64(st.st_mtim.tv_sec);
        e.folder = true;
        entries.push_back(std::move(e));
    }
}

// A stat costs a few microseconds; for many files they run on all cores.
// A file gone since it was listed is left out.
void statAll(std::vector<Entry>& entries)
{
    std::vector<char> gone(entries.size(), 0);
    auto statRange = [&](size_t from, size_t to) {
        struct stat st {};
        for (size_t i = from; i < to; ++i) {
            Entry& e = entries[i];
            if (e.folder)
                continue;
            if (::fstatat(AT_FDCWD, e.path.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                || !(e.link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode))) {
                gone[i] = 1;
                continue;
            }
            e.modified = qint64(st.st_mtim.tv_sec);
            if (e.link)
                continue;
            e.size = qint64(st.st_size);
            e.modified = qint64(st.st_mtim.tv_sec);
            e.permissions = quint32(st.st_mode & 0777);
        }
    };
    constexpr size_t kPerThread = 512;
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), entries.size() / kPerThread + 1);
    parallelFor(int(threads), [&](int part) {
        statRange(entries.size() * size_t(part) / threads, entries.size() * size_t(part + 1) / threads);
    });
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!gone[i])
            entries[kept++] = std::move(entries[i]);
    entries.resize(kept);
}

std::vector<Entry> entriesOf(const QString& folder, QList<QByteArray>& leftOut)
{
    std::vector<Entry> entries;
    QByteArray root = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (root.endsWith('/') && root.size() > 1)
        root.chop(1);
    collect(root, QByteArray(), entries, leftOut);
    statAll(entries);
    return entries;
}

std::vector<Piece> piecesOf(const std::vector<Entry>& entries)
{
    std::vector<Piece> pieces;
    pieces.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const qint64 size = entries[i].size;
        qint64 offset = 0;
        do {
            Piece p;
            p.entry = int(i);
            p.offset = offset;
            p.length = std::min(kPiece, size - offset);
            offset += p.length;
            p.last = offset >= size;
            pieces.push_back(p);
        } while (offset < size);
    }
    return pieces;
}
}  // namespace

QString PZFolderZipper::leftOutLinksText(const QStringList& links)
{
    if (links.isEmpty())
        return QString();
    QStringList quoted;
    for (const QString& link : links)
        quoted.append(QStringLiteral("\u201C%1\u201D").arg(link));
    return StringFormat::fill(localizedString(QStringLiteral("Links that point outside their folder were left out of the upload: %@.")),
                              quoted.join(QStringLiteral(", ")));
}

bool PZFolderZipper::zipFolder(const QString& folder, const QString& archivePath, int level, const std::atomic_bool* stop,
                               QStringList* leftOutLinks)
{
    if (!QDir(folder).exists())
        return false;
    QList<QByteArray> leftOut;
    const std::vector<Entry> entries = entriesOf(folder, leftOut);
    if (leftOutLinks)
        for (const QByteArray& name : std::as_const(leftOut))
            leftOutLinks->append(QFile::decodeName(name));
    if (!leftOut.isEmpty())
        PZ_LOG("links that point outside the folder are left out: %d", int(leftOut.size()));
    const std::vector<Piece> pieces = piecesOf(entries);
    PZZipWriter zip(archivePath);
    if (!zip.isOpen()) {
        PZ_LOG_ERROR("can't create archive [%@]", archivePath);
        return false;
    }
    bool ok = true;
    {
        ParallelDeflate deflate(entries, pieces, level, stop);
        uLong crc = 0;
        for (size_t i = 0; ok && i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            const Entry& entry = entries[size_t(piece.entry)];
            if (entry.folder) {
                ok = deflate.take(i).ok && !(stop && stop->load()) && zip.addFolder(entry.name, entry.modified);
                continue;
            }
            if (entry.link) {
                ok = deflate.take(i).ok && !(stop && stop->load()) && zip.addLink(entry.name, entry.modified, entry.target);
                continue;
            }
            if (piece.offset == 0) {
                // A regular file's mode, as Unix-made archives hold it.
                ok = zip.beginEntry(entry.name, entry.modified, S_IFREG | entry.permissions, needsZip64(entry.size));
                crc = 0;
            }
            const Deflated d = deflate.take(i);
            ok = ok && d.ok && !(stop && stop->load());
            ok = ok && zip.write(d.bytes);
            crc = piece.offset == 0 ? d.crc : crc32_combine(crc, d.crc, z_off_t(piece.length));
            if (piece.last)
                ok = ok && zip.endEntry(quint32(crc), quint64(entry.size));
            if (!ok)
                PZ_LOG_ERROR("can't add [%@] to the archive", QFile::decodeName(entry.path));
        }
    }
    ok = zip.finish() && ok;
    if (!ok)
        QFile::remove(archivePath);
    return ok;
}
