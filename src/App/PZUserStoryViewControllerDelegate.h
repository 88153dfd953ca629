#pragma once
// What the sign-in view reports to the application delegate.
class PZUserStoryViewController;

class PZUserStoryViewControllerDelegate {
public:
    virtual ~PZUserStoryViewControllerDelegate() = default;
    // A sign-in or sign-up request was started.
    virtual void userStoryViewControllerBeginLogin(PZUserStoryViewController* controller) = 0;
    // The SDK accepted the sign-in.
    virtual void userStoryViewControllerLoginFinished(PZUserStoryViewController* controller) = 0;
    // The user closed the window.
    virtual void userStoryViewControllerLoginCancle(PZUserStoryViewController* controller) = 0;
};
