/*
 * Hangs the banner under its field and cuts its height at the bottom margin.
 */
#include "Search/PZGlobalSearchResultBannerGeometry.h"

namespace PZGlobalSearchResultBannerGeometry {

std::optional<QRect> bannerFrame(const QRect& field, int height, const QRect& screen)
{
    if (height <= 0)
        return std::nullopt;
    const int top = field.y() + field.height() + kGap;
    const int lowest = screen.y() + screen.height() - kBottomMargin;
    // A field ending at 700 on a 1080 high screen: top 702, lowest 980, so 400 becomes 278.
    const int clamped = top + height > lowest ? lowest - top : height;
    if (clamped <= 0)
        return std::nullopt;
    return QRect(field.x(), top, field.width(), clamped);
}

}  // namespace PZGlobalSearchResultBannerGeometry
