/*
 * Works out, from one snapshot of the stack, which windows to raise; it changes nothing, and the
 * caller keeps the counts.
 */
#include "Capture/Shades/PZShadeStackOrder.h"

#include <algorithm>

PZShadeRestack PZShadeStackOrder::plan(const QList<PZStackedWindow>& stack, const QHash<unsigned long, int>& rises)
{
    const auto lowest = std::find_if(stack.cbegin(), stack.cend(), [](const PZStackedWindow& each) { return each.shade; });
    PZShadeRestack restack;
    bool covered = false;
    for (auto it = lowest; it != stack.cend(); ++it) {
        if (it->ours) {
            restack.raise.append(it->id);
        } else if (it->viewable) {
            restack.over.append(it->id);
            // One window below the limit is enough: counts of 3 and 2 still raise.
            covered = covered || rises.value(it->id) < kMostRisesOverOneWindow;
        }
    }
    if (!covered)
        return {};
    return restack;
}
