#pragma once
// Which files a binder can turn into pages, the import size limit, unique
// names for cached copies and file-type icons. Extensions come without the dot.
#include <QImage>
#include <QString>
#include <QVariant>

class RmoCommUtilitys {
public:
    static bool isSupportFiletypeInPlenzoPageResource(const QString& extension);
    static bool isSupportFiletypeInPlenzoImporting(const QString& extension);
    // Above 0 and at most 100,000,000 bytes.
    static bool isSupportFileSizeInPlenzoImporting(const QVariant& bytes);
    static QString getUniqueCachedTempFilePathLastRevLastModifiedDate(const QString& path, const QVariant& lastRev,
                                                                      const QVariant& lastModifiedDate);
    static QString getUniqueCachedTempFilePathSizeLastModifiedDate(const QString& path, const QVariant& size,
                                                                   const QVariant& lastModifiedDate);
    static QString getUniqueCachedTempFilePathOfSize(const QString& path, const QVariant& size);
    static bool isSameFileInLocal(const QString& path);
    static bool removeLocalFile(const QString& path);
    static QImage getTypeIconByFileExtension(const QString& extension);
    // The bundle image name getTypeIconByFileExtension shows.
    static QString typeIconNameByFileExtension(const QString& extension);
    static QImage getTypeIconByDriver();
    static QImage getTypeIconByFolder(const QVariant& any);
};
