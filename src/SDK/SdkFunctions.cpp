/*
 * Small stateless helpers that make a GUID, name a MIME type and digest a file; the last two
 * answer failure with an empty string.
 */
#include "SDK/SdkFunctions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

QString createGUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString getFileMimeType(const QString& extensionOrPath)
{
    const QString text = extensionOrPath.trimmed();
    if (text.isEmpty())
        return QString();
    // Only the last path component counts, in lower case: "/tmp/Photo.JPG" is looked up as
    // "photo.jpg". A path ending in a slash has no name and gives an empty result.
    const QString fileName = QFileInfo(text).fileName().toLower();
    if (fileName.isEmpty())
        return QString();
    static const QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Without a dot it is mostly a bare extension ("JPG"), unless the whole name is known.
    if ((!type.isValid() || type.isDefault()) && !fileName.contains(QLatin1Char('.')))
        type = database.mimeTypeForFile(QStringLiteral("x.") + fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString();
    return type.name();
}

QString fileMD5(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    if (QFileInfo(file).isDir())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The device is read through to its end, and a read failure gives no digest. An empty file
    // still has one.
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}
