#pragma once
// The web sign-in windows, made by their module (loaded on the first one, so
// a start never maps the web engine for them). Each maker gives null, and
// logs why, when the module cannot be loaded.
#include "Modules/PZOAuthSignInWindow.h"

class PZFacebookAuthorizeWindow;
class PZSSOLoginWindow;

class PZSignInModule {
public:
    static PZSSOLoginWindow* makeSSOLoginWindow(QObject* parent);
    static PZFacebookAuthorizeWindow* makeFacebookAuthorizeWindow(QObject* parent);
    static PZOAuthSignInWindow* makeOAuthSignInWindow(const QString& scope, const QString& clientId, const QString& clientSecret,
                                                      const QString& keychainItemName,
                                                      const PZOAuthSignInWindow::Endpoints& endpoints, QObject* parent);
};
