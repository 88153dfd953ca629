#pragma once
// Told after every clip and after a cancelled selection.
class PZClipScreenController;

class PZClipScreenControllerDelegate {
public:
    virtual ~PZClipScreenControllerDelegate() = default;
    virtual void clipScreenControllerDidCliped(PZClipScreenController* controller) = 0;
};
