/*
 * Stateless calculations for the status item: each result depends on its arguments alone, and
 * kIconWidth is the smallest view width.
 */
#include "Popup/HUStatusItemPopupRules.h"

#include <algorithm>

namespace HUStatusItemPopupRules {

int nextRefreshFrame(int counter)
{
    // Frame 10 gives 11 and 11 gives 0; a counter beyond the last frame also restarts at 0.
    return counter < kFrameCount - 1 ? counter + 1 : 0;
}

int viewWidth(const QImage& image, const QImage& alternateImage)
{
    // A missing image counts as width 0.
    const int normal = image.isNull() ? 0 : image.deviceIndependentSize().toSize().width();
    const int alternate = alternateImage.isNull() ? 0 : alternateImage.deviceIndependentSize().toSize().width();
    // Sizes are in device-independent pixels: an image 44 pixels wide at ratio 2 counts as 22, so
    // the result stays 22.
    return std::max({kIconWidth, normal, alternate});
}

int statusItemLength(bool hasText, int textWidth)
{
    return hasText ? textWidth + 14 : kIconWidth;
}

int viewWidthWithText(int textWidth)
{
    return kIconWidth + textWidth;
}

Look lookFor(bool enabled, bool active)
{
    if (!enabled)
        return Look::Disabled;
    return active ? Look::Alternate : Look::Normal;
}

}  // namespace HUStatusItemPopupRules

QString HUStatusItemPopupRules::toolTip(const QString& countText)
{
    if (countText.isEmpty())
        return QStringLiteral("Ravelo");
    return QStringLiteral("Ravelo: %1 unread").arg(countText);
}
