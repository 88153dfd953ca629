/*
 * Returns a file's decoded picture, reading it again when its time or size has changed.
 */
#include "Search/PZSearchPictureCache.h"

#include <QFileInfo>

QImage PZSearchPictureCache::fileImage(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QDateTime changed = info.lastModified();
    const auto known = m_pictures.constFind(path);
    if (known != m_pictures.cend() && known->changed == changed && known->size == info.size())
        return known->image;
    // A full cache is emptied whole, with no record of use kept.
    if (m_pictures.size() >= m_capacity)
        m_pictures.clear();
    const QImage image(path);
    // An image that failed to load is kept too, so it is not retried until the file changes.
    m_pictures.insert(path, {changed, info.size(), image});
    return image;
}
