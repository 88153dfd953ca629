#pragma once
// Re-ordering of a view's subviews. Geometry and layouts stay as they are.
#include <QWidget>

namespace ViewPosition {

void bringSubviewToFront(QWidget* view, QWidget* subview);
void sendSubviewToBack(QWidget* view, QWidget* subview);

}  // namespace ViewPosition
