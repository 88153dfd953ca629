#include "SDK/UploadFileBody.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kNanosecondsPerSecond = 1000000000;

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * kNanosecondsPerSecond + t.tv_nsec;
}

// The step in which the file's times move: the kernel's coarse clock, or the
// file system's own when its times show a coarser one (those that keep whole
// seconds may keep only even ones).
qint64 timeStep(const struct stat& st)
{
    timespec tick{};
    // A coarse clock of 100 steps a second is the coarsest kernels use.
    const qint64 clock = ::clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0 ? nanoseconds(tick) : 10000000;
    qint64 own = 1;
    while (own < kNanosecondsPerSecond && st.st_mtim.tv_nsec % (own * 10) == 0 && st.st_ctim.tv_nsec % (own * 10) == 0)
        own *= 10;
    if (own == kNanosecondsPerSecond)
        own = 2 * kNanosecondsPerSecond;
    return std::max(clock, own);
}

// Whether a write after `now` may be stamped with the times the file has: the
// coarse clock lags the fine one by up to a step, and a stamp is rounded down
// by up to another.
bool timesCannotTellALaterWrite(const struct stat& st, qint64 now)
{
    const qint64 newest = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
    return newest > now - 2 * timeStep(st);
}
}  // namespace

UploadFileBody::UploadFileBody(QString path, QObject* parent)
    : QIODevice(parent)
    , m_path(std::move(path))
{
}

UploadFileBody::~UploadFileBody()
{
    close();
}

bool UploadFileBody::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(ReadOnly | Unbuffered)) != 0 || !(mode & ReadOnly))
        return false;
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    // Taken before the times: every write they do not show comes after it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_size = st.st_size;
    m_changedSec = st.st_ctim.tv_sec;
    m_changedNsec = st.st_ctim.tv_nsec;
    m_modifiedSec = st.st_mtim.tv_sec;
    m_modifiedNsec = st.st_mtim.tv_nsec;
    m_changed = false;
    m_recent = timesCannotTellALaterWrite(st, nanoseconds(now));
    m_seed = size_t(QRandomGenerator::global()->generate64());
    m_readHash = m_seed;
    m_readTo = 0;
    m_readOutOfOrder = false;
    m_block.clear();
    m_blockStart = 0;
    // The blocks are this device's buffer; a second one in QIODevice would only copy.
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return QIODevice::open(ReadOnly | Unbuffered);
}

void UploadFileBody::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_block.clear();
    if (isOpen())
        QIODevice::close();
}

bool UploadFileBody::sameAsOpened() const
{
    struct stat st;
    return ::fstat(m_fd, &st) == 0 && st.st_size == m_size && st.st_ctim.tv_sec == m_changedSec
        && st.st_ctim.tv_nsec == m_changedNsec && st.st_mtim.tv_sec == m_modifiedSec
        && st.st_mtim.tv_nsec == m_modifiedNsec;
}

void UploadFileBody::noteRead(qint64 at, const char* data, qint64 size)
{
    // A reader that starts over (a request sent again) hashes afresh.
    if (at == 0) {
        m_readHash = m_seed;
        m_readTo = 0;
        m_readOutOfOrder = false;
    }
    if (at != m_readTo) {
        m_readOutOfOrder = true;
        return;
    }
    // Read in order, the blocks start at whole multiples of kBlock, as the
    // re-read takes them. A fast hash: it tells a write apart, no forger.
    m_readHash = qHashBits(data, size_t(size), m_readHash);
    m_readTo += size;
}

bool UploadFileBody::contentIsWhatWasRead()
{
    // Read out of order, the hash is of no whole file and vouches for nothing.
    if (m_readOutOfOrder || m_readTo != m_size)
        return false;
    size_t now = m_seed;
    QByteArray block(std::min(kBlock, m_size), Qt::Uninitialized);
    for (qint64 at = 0; at < m_size; at += block.size()) {
        const qint64 want = std::min<qint64>(block.size(), m_size - at);
        qint64 filled = 0;
        while (filled < want) {
            const ssize_t n = ::pread(m_fd, block.data() + filled, size_t(want - filled), off_t(at + filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            filled += n;
        }
        now = qHashBits(block.constData(), size_t(want), now);
    }
    return now == m_readHash && sameAsOpened();
}

qint64 UploadFileBody::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    if (m_fd < 0)
        return -1;
    // Nothing more of a changed file: the body stays short and the upload fails.
    if (m_changed || at >= m_size || maxSize <= 0)
        return 0;
    if (at < m_blockStart || at >= m_blockStart + m_block.size()) {
        const qint64 want = std::min(kBlock, m_size - at);
        // A reader that takes a whole block gets it from the file itself,
        // without a copy through the block.
        const bool whole = maxSize >= want;
        if (whole)
            m_block.clear();
        else
            m_block.resize(want);
        char* into = whole ? data : m_block.data();
        qint64 filled = 0;
        while (filled < want) {
            const ssize_t n = ::pread(m_fd, into + filled, size_t(want - filled), off_t(at + filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += n;
        }
        // Asked after the read, so a write before or during it is seen; one
        // after the last block changes nothing that was sent.
        bool same = filled == want && sameAsOpened();
        if (same && m_recent) {
            noteRead(at, into, filled);
            // Times that cannot tell: the last block goes out only if what
            // was read is the file as it is now.
            if (at + filled == m_size)
                same = contentIsWhatWasRead();
        }
        if (!same) {
            m_block.clear();
            m_changed = true;
            emit changed();
            return 0;
        }
        if (whole)
            return filled;
        m_blockStart = at;
    }
    const qint64 offset = at - m_blockStart;
    const qint64 n = std::min(maxSize, qint64(m_block.size()) - offset);
    memcpy(data, m_block.constData() + offset, size_t(n));
    return n;
}
