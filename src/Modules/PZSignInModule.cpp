/*
 * Makes sign-in windows through entry functions looked up in the sign-in module. Each maker tests
 * the web engine first, then looks up its own entry and calls it with the caller's arguments, so a
 * failure at either step ends before any window exists.
 */
#include "Modules/PZSignInModule.h"

#include "ModuleEntries/SignInEntries.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/ModuleLoader.h"

namespace {
bool engineReady()
{
    if (!PZWebEngineGraphics::canLoadEngine())
        PZ_LOG_ERROR("the sign-in window cannot be made: the web engine was not set up before the application object");
    return PZWebEngineGraphics::canLoadEngine();
}

// Returns the entry unchanged, so that a maker can look it up and log a failure in one expression.
// The error is taken by reference: the lookup in the same call has finished with it before this
// body reads it.
template <typename Function>
Function* checked(Function* function, const QString& error)
{
    if (!function)
        PZ_LOG_ERROR("the sign-in window cannot be made: %@", error);
    return function;
}
}  // namespace

PZSSOLoginWindow* PZSignInModule::makeSSOLoginWindow(QObject* parent)
{
    // Tested before the lookup, since the lookup is what would load the module.
    if (!engineReady())
        return nullptr;
    QString error;
    auto* make = checked(RAVELO_MODULE_ENTRY(kSignInModule, ravelo_signin_sso_login, &error), error);
    return make ? make(parent) : nullptr;
}

PZFacebookAuthorizeWindow* PZSignInModule::makeFacebookAuthorizeWindow(QObject* parent)
{
    if (!engineReady())
        return nullptr;
    QString error;
    auto* make = checked(RAVELO_MODULE_ENTRY(kSignInModule, ravelo_signin_facebook_authorize, &error), error);
    return make ? make(parent) : nullptr;
}

PZOAuthSignInWindow* PZSignInModule::makeOAuthSignInWindow(const QString& scope, const QString& clientId,
                                                           const QString& clientSecret, const QString& keychainItemName,
                                                           const PZOAuthSignInWindow::Endpoints& endpoints, QObject* parent)
{
    if (!engineReady())
        return nullptr;
    QString error;
    auto* make = checked(RAVELO_MODULE_ENTRY(kSignInModule, ravelo_signin_oauth, &error), error);
    return make ? make(scope, clientId, clientSecret, keychainItemName, endpoints, parent) : nullptr;
}
