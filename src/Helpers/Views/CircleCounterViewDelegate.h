/*
 * Callback by which a countdown hands itself to its delegate when it ends.
 */
#pragma once

class CircleCounterView;

class CircleCounterViewDelegate {
public:
    virtual ~CircleCounterViewDelegate() = default;
    virtual void counterDownFinished(CircleCounterView* view) = 0;
};
