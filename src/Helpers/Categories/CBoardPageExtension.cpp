/*
 * Derives a page's picture, display size and abilities from its type number, and treats a null
 * page as having none of them. Size and rotation both build on isDrawnable, so a change to its
 * types also changes which pages swap their sides.
 */
#include "Helpers/Categories/CBoardPageExtension.h"

#include <algorithm>

namespace CBoardPageExtension {

QImage getImage(const CBoardPagePtr& page)
{
    if (!page || page->getThumbnailPath().isEmpty())
        return {};
    return QImage(page->getThumbnailPath());
}

QSizeF getPageSize(const CBoardPagePtr& page)
{
    if (!page)
        return {};
    double width = static_cast<double>(page->getWidth());
    double height = static_cast<double>(page->getHeight());
    const quint32 rotation = page->getRotate() % 360;
    // A type 10 page of 600 by 800 turned by 90 degrees becomes 800 by 600.
    if (isDrawnable(page) && (rotation == 90 || rotation == 270))
        std::swap(width, height);
    // The minimum applies after the swap: type 0 at 200 by 400, turned by 90, gives 400 by 280.
    // Types 10 and 50 keep their size.
    switch (page->getType()) {
    case 0:
    case 20:
    case 30:
    case 40:
    case 60:
    case 70:
        width = std::max(width, 280.0);
        height = std::max(height, 280.0);
        break;
    default:
        break;
    }
    return {width, height};
}

bool isPlayable(const CBoardPagePtr& page)
{
    if (!page)
        return false;
    const qint32 type = page->getType();
    return type == 30 || type == 40 || type == 70;
}

bool isDrawnable(const CBoardPagePtr& page)
{
    if (!page)
        return false;
    const qint32 type = page->getType();
    return type == 0 || type == 10 || type == 50;
}

bool isRotatable(const CBoardPagePtr& page) { return isDrawnable(page); }

bool isReady(const CBoardPagePtr& page)
{
    if (!page)
        return false;
    // Type 10 waits for its background file, the next group for its vector file; other types count
    // as ready at once.
    switch (page->getType()) {
    case 10:
        return !page->getBackgroundPath().isEmpty();
    case 20:
    case 30:
    case 40:
    case 50:
    case 70:
        return !page->getVectorPath().isEmpty();
    default:
        return true;
    }
}

}  // namespace CBoardPageExtension
