/*
 * Declares the callbacks through which a Facebook sign-in reports a login result with its token,
 * or a cancellation; the controller is only passed by pointer, so a forward declaration suffices.
 */
#pragma once
class PZFacebookAuthorizeWindowController;
class QString;

class PZFacebookAuthorizeWindowControllerDelegate {
public:
    virtual ~PZFacebookAuthorizeWindowControllerDelegate() = default;
    virtual void facebookAuthorizeWindowControllerLoggedInWithUserToken(PZFacebookAuthorizeWindowController* controller,
                                                                        bool loggedIn, const QString& token)
        = 0;
    virtual void facebookAuthorizeWindowControllerCancled(PZFacebookAuthorizeWindowController* controller) = 0;
};
