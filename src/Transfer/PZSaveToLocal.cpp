#include "Transfer/PZSaveToLocal.h"

#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr qint64 kBlockBytes = 1024 * 1024;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}
}  // namespace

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
        if (out.write(block.constData(), n) != n) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return fail(error, reason);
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
