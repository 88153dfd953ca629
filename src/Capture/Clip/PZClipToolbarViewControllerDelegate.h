#pragma once
// What the clip toolbar's two buttons ask of its owner.
class PZClipToolbarViewController;

class PZClipToolbarViewControllerDelegate {
public:
    virtual ~PZClipToolbarViewControllerDelegate() = default;
    virtual void clipToolbarViewControllerClipScreenArea(PZClipToolbarViewController* controller) = 0;
    virtual void clipToolbarViewControllerClipScreenFull(PZClipToolbarViewController* controller) = 0;
};
