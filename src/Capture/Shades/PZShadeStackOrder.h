#pragma once
// Which of our windows go back over a window of another program that came over
// the shades, which lie over every window while the user chooses. A program
// that raises itself whenever it is covered would otherwise trade places with
// them for ever: over one window the shades rise only a few times.
#include <QHash>
#include <QList>

struct PZStackedWindow {
    unsigned long id = 0;
    bool ours = false;
    bool shade = false;
    // Mapped, and so seen, unless something covers it.
    bool viewable = false;
};

struct PZShadeRestack {
    // Ours to raise, bottom first, so that they keep their order among themselves.
    QList<unsigned long> raise;
    // The other programs' windows the raise goes over.
    QList<unsigned long> over;
};

namespace PZShadeStackOrder {

// How often the shades rise over one window of another program while shown.
constexpr int kMostRisesOverOneWindow = 3;

// `stack` is the root's children, bottom first. Nothing is raised unless a
// viewable window of another program lies over the lowest shade, and that
// window has not had the shades rise over it `kMostRisesOverOneWindow` times
// (`rises`); then every window of ours from the lowest shade up is raised.
PZShadeRestack plan(const QList<PZStackedWindow>& stack, const QHash<unsigned long, int>& rises);

}  // namespace PZShadeStackOrder
