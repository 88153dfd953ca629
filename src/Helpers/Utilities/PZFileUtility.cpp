#include "Helpers/Utilities/PZFileUtility.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

bool isFilePathExist(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path);
}

bool createDirectory(const QString& path)
{
    PZ_LOG("folder [%@]", path);
    if (path.isEmpty())
        return false;
    QString partial = QStringLiteral("/");
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (!partial.endsWith(u'/'))
            partial += u'/';
        partial += component;
        PZ_LOG("is exist path [%@]", partial);
        if (isFilePathExist(partial))
            continue;
        QDir dir;
        if (!dir.mkpath(path)) {
            PZ_LOG_ERROR("failed to create dir:[%@] error:[%@]", partial, qt_error_string(errno));
            return false;
        }
    }
    return true;
}
