// The sign-in module's entries, looked up by PZSignInModule.
#include "ModuleEntries/SignInEntries.h"
#include "Modules/PZSignInModule.h"
#include "SignIn/PZFacebookAuthorizeWindowController.h"
#include "SignIn/PZOAuthSignInWindowController.h"
#include "SignIn/PZSSOLoginWindowController.h"

extern "C" {
// The C linkage keeps the entry's name plain for lookup. The caller sees only the window
// interface, so the controller's header stays on the module's side.
PZSSOLoginWindow* ravelo_signin_sso_login(QObject* parent)
{
    return new PZSSOLoginWindowController(parent);
}

PZFacebookAuthorizeWindow* ravelo_signin_facebook_authorize(QObject* parent)
{
    return new PZFacebookAuthorizeWindowController(parent);
}

// Endpoints is an alias of PZOAuthEndpoints, so this definition matches the declaration in the
// entries header, which can then do without the window's header.
PZOAuthSignInWindow* ravelo_signin_oauth(const QString& scope, const QString& clientId, const QString& clientSecret,
                                         const QString& keychainItemName, const PZOAuthSignInWindow::Endpoints& endpoints,
                                         QObject* parent)
{
    return new PZOAuthSignInWindowController(scope, clientId, clientSecret, keychainItemName, endpoints, parent);
}
}
