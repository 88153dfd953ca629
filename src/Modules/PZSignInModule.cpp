#include "Modules/PZSignInModule.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/ModuleLoader.h"

namespace {
template <typename Maker>
Maker* maker(const char* symbol)
{
    if (!PZWebEngineGraphics::canLoadEngine()) {
        PZ_LOG_ERROR("the sign-in window cannot be made: the web engine was not set up before the application object");
        return nullptr;
    }
    QString error;
    auto* function = ModuleLoader::function<Maker>(QString::fromLatin1(PZSignInModule::kModule), symbol, &error);
    if (!function)
        PZ_LOG_ERROR("the sign-in window cannot be made: %@", error);
    return function;
}
}  // namespace

PZSSOLoginWindow* PZSignInModule::makeSSOLoginWindow(QObject* parent)
{
    auto* make = maker<SSOLoginMaker>("ravelo_signin_sso_login");
    return make ? make(parent) : nullptr;
}

PZFacebookAuthorizeWindow* PZSignInModule::makeFacebookAuthorizeWindow(QObject* parent)
{
    auto* make = maker<FacebookAuthorizeMaker>("ravelo_signin_facebook_authorize");
    return make ? make(parent) : nullptr;
}

PZOAuthSignInWindow* PZSignInModule::makeOAuthSignInWindow(const QString& scope, const QString& clientId,
                                                           const QString& clientSecret, const QString& keychainItemName,
                                                           const PZOAuthSignInWindow::Endpoints& endpoints, QObject* parent)
{
    auto* make = maker<OAuthSignInMaker>("ravelo_signin_oauth");
    return make ? make(scope, clientId, clientSecret, keychainItemName, endpoints, parent) : nullptr;
}
