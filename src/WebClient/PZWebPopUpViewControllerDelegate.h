/*
 * Lets whoever holds a pop-up learn that it is closing.
 */
#pragma once
class PZWebPopUpViewController;

class PZWebPopUpViewControllerDelegate {
public:
    virtual ~PZWebPopUpViewControllerDelegate() = default;
    virtual void webPopUpViewControllerWillClose(PZWebPopUpViewController* controller) = 0;
};
