#pragma once
// The status item's rules as plain functions: spinner frames, sizes and
// which image the icon shows.
#include <QImage>
#include <QString>

namespace HUStatusItemPopupRules {

constexpr int kIconWidth = 22;
constexpr int kFrameCount = 12;

// The frame after `counter`: 0..11, wrapping after the twelfth.
int nextRefreshFrame(int counter);
// The widest of 22 and the two images (the disabled image does not count).
int viewWidth(const QImage& image, const QImage& alternateImage);
// The status item's length for a text of the given width; 22 without text.
int statusItemLength(bool hasText, int textWidth);
// The view's width with the text beside the icon.
int viewWidthWithText(int textWidth);

enum class Look { Normal,
                  Alternate,
                  Disabled };
// Alternate while enabled and active, normal while enabled, else disabled.
Look lookFor(bool enabled, bool active);

// The tray's tool tip: the program, and the unread count the icon shows ("7",
// "99+") when it shows one.
QString toolTip(const QString& countText);

}  // namespace HUStatusItemPopupRules
