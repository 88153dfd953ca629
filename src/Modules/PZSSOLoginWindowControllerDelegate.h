/*
 * Lets a sign-on window controller report how its login ended, either with a result and user token
 * or as cancelled.
 */
#pragma once
class PZSSOLoginWindowController;
class QString;

class PZSSOLoginWindowControllerDelegate {
public:
    virtual ~PZSSOLoginWindowControllerDelegate() = default;
    virtual void SSOLoginWindowControllerLoggedInWithUserToken(PZSSOLoginWindowController* controller, bool loggedIn,
                                                               const QString& token)
        = 0;
    virtual void SSOLoginWindowControllerCancled(PZSSOLoginWindowController* controller) = 0;
};
