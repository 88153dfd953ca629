#pragma once
// The sign-in module's entries, looked up by PZSignInModule: the web sign-in
// windows.
#include <QUrl>

class PZFacebookAuthorizeWindow;
class PZOAuthSignInWindow;
class PZSSOLoginWindow;
class QObject;
class QString;

// Where an OAuth 2 provider signs in.
struct PZOAuthEndpoints {
    QUrl authorize;
    QUrl token;
    QUrl redirect;
};

inline constexpr char kSignInModule[] = "ravelo-signin";

extern "C" {
PZSSOLoginWindow* ravelo_signin_sso_login(QObject* parent);
PZFacebookAuthorizeWindow* ravelo_signin_facebook_authorize(QObject* parent);
PZOAuthSignInWindow* ravelo_signin_oauth(const QString& scope, const QString& clientId, const QString& clientSecret,
                                         const QString& keychainItemName, const PZOAuthEndpoints& endpoints,
                                         QObject* parent);
}
