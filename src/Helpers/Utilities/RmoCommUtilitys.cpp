/*
 * Tells which extensions and sizes are accepted, builds names for cached copies and picks icons
 * for file types. A cache name is the MD5 of a key made from the path and the file's known
 * attributes, so a changed attribute leads to a different name and the older copy is no longer
 * found under it. Icon choice goes from extension to MIME type to image name, which is then loaded
 * from the bundle.
 */
#include "Helpers/Utilities/RmoCommUtilitys.h"

#include "Helpers/Utilities/PZCommonUtility.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Platform/Bundle.h"
#include "Platform/StringFormat.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr qulonglong kImportLimit = 100000000ULL;

// Values as the platform writes objects into a format: numbers as digits, dates in description form.
QString describe(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    // Converting to UTC gives one instant the same text in any time zone, so the cache name stays
    // stable; parts of a second are dropped.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    return value.toString();
}

// Only the key is hashed; the path just lends its lower-cased last suffix, so /a/Report.PDF gives
// the digest followed by .pdf. A path without a suffix gives the bare digest.
QString uniqueName(const QString& path, const QString& key)
{
    const QString name = md5HexOfString(key);
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension.isEmpty() ? name : name + u'.' + extension;
}

}  // namespace

bool RmoCommUtilitys::isSupportFiletypeInPlenzoPageResource(const QString& extension)
{
    return isPDFExtension(extension) || isImageExtension(extension) || isAudioExtension(extension)
        || isVideoExtension(extension) || isOfficeExtension(extension) || isTextExtension(extension)
        || isRTFExtension(extension);
}

bool RmoCommUtilitys::isSupportFiletypeInPlenzoImporting(const QString&)
{
    return true;
}

bool RmoCommUtilitys::isSupportFileSizeInPlenzoImporting(const QVariant& bytes)
{
    // Text that is no number converts to 0 and is refused along with empty files; 100000000 passes
    // and 100000001 does not.
    const qulonglong size = bytes.toULongLong();
    return size > 0 && size <= kImportLimit;
}

QString RmoCommUtilitys::getUniqueCachedTempFilePathLastRevLastModifiedDate(const QString& path, const QVariant& lastRev,
                                                                            const QVariant& lastModifiedDate)
{
    return uniqueName(path, StringFormat::fill(QStringLiteral("%@_%@_%@"), path, describe(lastRev), describe(lastModifiedDate)));
}

QString RmoCommUtilitys::getUniqueCachedTempFilePathSizeLastModifiedDate(const QString& path, const QVariant& size,
                                                                         const QVariant& lastModifiedDate)
{
    return uniqueName(path, StringFormat::fill(QStringLiteral("%@_%@_%@"), path, describe(size), describe(lastModifiedDate)));
}

QString RmoCommUtilitys::getUniqueCachedTempFilePathOfSize(const QString& path, const QVariant& size)
{
    return uniqueName(path, StringFormat::fill(QStringLiteral("%@_%@"), path, describe(size)));
}

bool RmoCommUtilitys::isSameFileInLocal(const QString& path)
{
    return isFilePathExist(path);
}

bool RmoCommUtilitys::removeLocalFile(const QString& path)
{
    return removeFilePath(path);
}

QString RmoCommUtilitys::typeIconNameByFileExtension(const QString& extension)
{
    if (extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("file_pdf.png");
    const QString mime = fileMimeTypeForExtension(extension);
    if (!mime.isEmpty()) {
        // The first part found in the MIME type wins, so order counts. The slash in image/ keeps
        // application/x-apple-diskimage from being shown as a picture.
        static const std::pair<const char*, const char*> table[] = {
            {"video", "file_video.png"},
            {"audio", "file_audio.png"},
            {"image/", "file_image.png"},
            {"text", "file_text.png"},
            {"zip", "file_zip.png"},
            {"powerpoint", "file_ppoint.png"},
            {"msword", "file_word.png"},
            {"excel", "file_excel.png"},
        };
        for (const auto& [part, icon] : table) {
            if (mime.contains(QLatin1String(part)))
                return QLatin1String(icon);
        }
    }
    // Reached when the MIME type is unknown or matches no row; the extension alone can still mark
    // the file as text.
    return isTextExtension(extension) ? QStringLiteral("file_text.png") : QStringLiteral("file.png");
}

QImage RmoCommUtilitys::getTypeIconByFileExtension(const QString& extension)
{
    return Bundle::image(typeIconNameByFileExtension(extension));
}

QImage RmoCommUtilitys::getTypeIconByDriver()
{
    return Bundle::image(QStringLiteral("driver.png"));
}

QImage RmoCommUtilitys::getTypeIconByFolder(const QVariant&)
{
    return Bundle::image(QStringLiteral("folder.png"));
}
