#include "Transfer/PZSaveToLocal.h"

#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr qint64 kBlockBytes = 1024 * 1024;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Written straight to the descriptor, so that the cause of a short write is
// still in errno when it is told.
bool writeAll(int fd, const char* data, qint64 size, int* cause)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *cause = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
}  // namespace

QString PZSaveToLocal::writeFailureReason(int cause)
{
    switch (cause) {
    case ENOSPC:
    case EDQUOT:
    // A file past the size this process may write fails alike: no room for it.
    case EFBIG:
        return localizedString(QStringLiteral("The disk is full"));
    default:
        return QString::fromLocal8Bit(std::strerror(cause));
    }
}

bool PZSaveToLocal::copy(const QString& source, const QString& target, QString* error)
{
    if (source.isEmpty() || target.isEmpty())
        return fail(error, localizedString(QStringLiteral("No file was chosen.")));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, in.errorString());
    // Written to a file of its own in the target's folder and renamed over the
    // target at commit; a failure before removes that file and nothing else.
    QSaveFile out(target);
    // Unbuffered, so that a write the disk cuts short shows at that write.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(error, out.errorString());
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) {
            out.cancelWriting();
            return fail(error, in.errorString());
        }
        if (n == 0)
            break;
        int cause = 0;
        if (!writeAll(out.handle(), block.constData(), n, &cause)) {
            out.cancelWriting();
            return fail(error, writeFailureReason(cause));
        }
    }
    if (!out.commit())
        return fail(error, out.errorString());
    return true;
}

QString PZSaveToLocal::failureMessage(const QString& target)
{
    return StringFormat::fill(localizedString(QStringLiteral("The file could not be saved as \u201C%@\u201D.")),
                              QFileInfo(target).fileName());
}

QString PZSaveToLocal::failureDetail(const QString& error)
{
    return error.isEmpty() ? localizedString(QStringLiteral("What was there before is kept."))
                           : StringFormat::fill(localizedString(QStringLiteral("%@. What was there before is kept.")), error);
}
