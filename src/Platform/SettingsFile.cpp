#include "Platform/SettingsFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
}  // namespace

SettingsFile::Kind SettingsFile::kindOf(bool throughLink, mode_t type, uid_t owner, uid_t user)
{
    if (!S_ISREG(type))
        return Kind::NotPlain;
    // A write through a link lands on its target: only on a file this user
    // could have written by hand anyway.
    if (throughLink && owner != user)
        return Kind::NotOwnLink;
    return Kind::Plain;
}

SettingsFile SettingsFile::read(const QString& path, qint64 bound)
{
    SettingsFile file;
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno != ENOENT) {
            file.m_kind = Kind::Unreadable;
            file.m_error = reason(errno);
        }
        return file;
    }
    file.m_throughLink = S_ISLNK(entry.st_mode);
    struct stat target = entry;
    if (file.m_throughLink && ::stat(name.constData(), &target) != 0) {
        const int error = errno;
        // A link to nothing: a write would make a file wherever it points.
        file.m_kind = error == ENOENT || error == ELOOP || error == ENOTDIR ? Kind::NotPlain : Kind::Unreadable;
        file.m_error = reason(error);
        return file;
    }
    file.m_kind = kindOf(file.m_throughLink, target.st_mode, target.st_uid, ::geteuid());
    if (file.m_kind != Kind::Plain)
        return file;

    // Without waiting: should a pipe have taken the file's place since, the
    // open returns at once and the check below turns it away.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.m_kind = Kind::Unreadable;
        file.m_error = reason(errno);
        return file;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        file.m_kind = Kind::Unreadable;
        file.m_error = reason(errno);
        ::close(fd);
        return file;
    }
    file.m_kind = kindOf(file.m_throughLink, opened.st_mode, opened.st_uid, ::geteuid());
    file.m_permissions = opened.st_mode & 07777;
    if (file.m_kind != Kind::Plain) {
        ::close(fd);
        return file;
    }

    // One byte past the bound tells a file over it.
    constexpr qint64 kChunk = 64 * 1024;
    while (file.m_bytes.size() <= bound) {
        const qsizetype before = file.m_bytes.size();
        const qint64 want = std::min(kChunk, bound + 1 - before);
        file.m_bytes.resize(before + want);
        const ssize_t got = ::read(fd, file.m_bytes.data() + before, size_t(want));
        if (got < 0 && errno == EINTR) {
            file.m_bytes.resize(before);
            continue;
        }
        if (got < 0) {
            file.m_kind = Kind::Unreadable;
            file.m_error = reason(errno);
            file.m_bytes.clear();
            break;
        }
        file.m_bytes.resize(before + got);
        if (got == 0)
            break;
    }
    ::close(fd);
    if (file.m_kind == Kind::Plain && file.m_bytes.size() > bound) {
        file.m_kind = Kind::TooLarge;
        file.m_bytes.truncate(bound);
    }
    return file;
}
