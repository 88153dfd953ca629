#include "SDK/UploadFileBody.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

qint64 UploadFileBody::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    if (m_fd < 0)
        return -1;
    // Nothing more of a changed file: the body stays short and the upload fails.
    if (m_changed || at >= m_size || maxSize <= 0)
        return 0;
    if (at < m_blockStart || at >= m_blockStart + m_block.size()) {
        m_block.resize(std::min(kBlock, m_size - at));
        qint64 filled = 0;
        while (filled < m_block.size()) {
            const ssize_t n = ::pread(m_fd, m_block.data() + filled, size_t(m_block.size() - filled), off_t(at + filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += n;
        }
        const bool cut = filled < m_block.size();
        m_block.truncate(filled);
        m_blockStart = at;
        // Asked after the read, so a write before or during it is seen; one
        // after the last block changes nothing that was sent.
        if (cut || !sameAsOpened()) {
            m_block.clear();
            m_changed = true;
            emit changed();
            return 0;
        }
    }
    const qint64 offset = at - m_blockStart;
    const qint64 n = std::min(maxSize, qint64(m_block.size()) - offset);
    memcpy(data, m_block.constData() + offset, size_t(n));
    return n;
}
