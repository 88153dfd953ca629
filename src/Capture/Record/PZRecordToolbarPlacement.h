#pragma once
// Where the recording toolbar stands when the movie cannot leave it out (a
// Wayland desktop's stream shows every window): just below the selection
// where the screen has room for it, else just above; inside the selection
// only when neither fits.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class PZRecordToolbarPlacement {
public:
    static constexpr int kGap = 8;

    // The toolbar's top left on `screen` (global), as near `currentLeft` as
    // the screen allows; none when it fits neither below nor above.
    static std::optional<QPoint> outsideSelection(const QRect& selection, const QSize& toolbar, const QRect& screen,
                                                  int currentLeft);
};
