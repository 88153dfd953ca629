#pragma once
// Places a countdown in the middle of a view, starts it in one of four modes
// and removes it when it ends. One countdown per view at a time.
#include "Helpers/Views/CircleCounterViewDelegate.h"

#include <QRect>
#include <QSizeF>

class CircleCounterView;
class QWidget;

class CircleDownCounter : public CircleCounterViewDelegate {
public:
    static CircleDownCounter* circleDownCounter();

    // Type 0: whole seconds; 1: tenths in a 15-point bold mono font; 2: as 0 with
    // a growing arc; 3: as 1 with a growing arc; any other: placed, not started.
    static CircleCounterView* showCircleDownWithSeconds(float seconds, QWidget* view,
                                                        const QSizeF& size = QSizeF(44, 44), int type = 0);
    static void removeCircleViewFromView(QWidget* view);
    static CircleCounterView* circleViewInView(QWidget* view);
    static QRect frameOfCircleViewOfSize(const QSizeF& size, QWidget* view);

    void counterDownFinished(CircleCounterView* view) override;
};
