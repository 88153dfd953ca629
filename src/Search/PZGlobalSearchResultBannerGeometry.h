#pragma once
// Where the result banner hangs: 2 points under its search field, as wide as
// the field, its bottom never closer than 100 points to the screen's bottom.
#include <QRect>

#include <optional>

namespace PZGlobalSearchResultBannerGeometry {

inline constexpr int kGap = 2;
inline constexpr int kBottomMargin = 100;

// `field` and `screen` in global coordinates. Nothing when the height is not
// positive or no room is left under the field: the banner keeps its frame.
std::optional<QRect> bannerFrame(const QRect& field, int height, const QRect& screen);

}  // namespace PZGlobalSearchResultBannerGeometry
