/*
 * Changes the stacking order of sibling widgets; both calls do nothing for null or when view is
 * not the direct parent.
 */
#include "Helpers/Categories/ViewPosition.h"

namespace ViewPosition {

void bringSubviewToFront(QWidget* view, QWidget* subview)
{
    if (view && subview && subview->parentWidget() == view)
        subview->raise();
}

void sendSubviewToBack(QWidget* view, QWidget* subview)
{
    if (view && subview && subview->parentWidget() == view)
        subview->lower();
}

}  // namespace ViewPosition
