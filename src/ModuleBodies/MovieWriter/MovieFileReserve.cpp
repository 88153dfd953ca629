#include "ModuleBodies/MovieWriter/MovieFileReserve.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Taken a megabyte at a time: a few calls a minute at the recorder's rate.
constexpr qint64 kAhead = 1024 * 1024;
}  // namespace

MovieFileReserve::~MovieFileReserve()
{
    close();
}

void MovieFileReserve::open(const QString& path)
{
    close();
    m_held = 0;
    m_full = false;
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
}

bool MovieFileReserve::hold(qint64 end)
{
    if (m_full)
        return false;
    if (m_fd < 0 || end <= m_held)
        return true;
    for (const qint64 upTo : {end + kAhead, end}) {
        if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, off_t(m_held), off_t(upTo - m_held)) == 0) {
            m_held = upTo;
            return true;
        }
        if (errno != ENOSPC && errno != EDQUOT) {
            // This file system holds nothing ahead: written as it comes.
            ::close(m_fd);
            m_fd = -1;
            return true;
        }
    }
    m_full = true;
    return false;
}

void MovieFileReserve::close()
{
    if (m_fd < 0)
        return;
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && m_held > st.st_size)
        ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, st.st_size, off_t(m_held - st.st_size));
    ::close(m_fd);
    m_fd = -1;
}
