#include "Transfer/PZFolderZipper.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

#include <vector>

namespace {
constexpr qint64 kBlock = 1 << 18;

bool addFile(zipFile zip, const QFileInfo& info, const QString& entryName, int level, const std::atomic_bool* stop)
{
    QFile in(info.filePath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    zip_fileinfo zi{};
    const QDateTime t = info.lastModified();
    zi.tmz_date.tm_sec = uInt(t.time().second());
    zi.tmz_date.tm_min = uInt(t.time().minute());
    zi.tmz_date.tm_hour = uInt(t.time().hour());
    zi.tmz_date.tm_mday = uInt(t.date().day());
    zi.tmz_date.tm_mon = uInt(t.date().month() - 1);
    zi.tmz_date.tm_year = uInt(t.date().year());
    zi.external_fa = (uLong(info.permissions() & QFile::ReadOwner ? 0644 : 0600) << 16);
    const QByteArray name = entryName.toUtf8();
    const int zip64 = info.size() >= 0xffffffffLL ? 1 : 0;
    // Bit 11: the entry name is UTF-8.
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11, zip64)
        != ZIP_OK)
        return false;
    std::vector<char> block(static_cast<size_t>(kBlock));
    bool ok = true;
    while (ok) {
        if (stop && stop->load()) {
            ok = false;
            break;
        }
        const qint64 n = in.read(block.data(), kBlock);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = zipWriteInFileInZip(zip, block.data(), unsigned(n)) == ZIP_OK;
    }
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}
}  // namespace

bool PZFolderZipper::zipFolder(const QString& folder, const QString& archivePath, int level, const std::atomic_bool* stop)
{
    const QDir root(folder);
    if (!root.exists())
        return false;
    const QByteArray target = QFile::encodeName(archivePath);
    zipFile zip = zipOpen64(target.constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        PZ_LOG_ERROR("can't create archive [%@]", archivePath);
        return false;
    }
    bool ok = true;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        ok = addFile(zip, info, root.relativeFilePath(info.filePath()), level, stop);
        if (!ok)
            PZ_LOG_ERROR("can't add [%@] to the archive", info.filePath());
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    if (!ok)
        QFile::remove(archivePath);
    return ok;
}
