#pragma once
// GET /ssologin: a small sign-in form for the application's web window.
// POST /ssologin checks the account and sends the browser on to the
// application's return address with the user id and a one-time token.
#include "service/Modules/ServiceModule.h"

#include <QString>

class SignInBrake;

class SingleSignOnPageModule : public ServiceModule {
public:
    // Form sign-ins go through `brake`, which outlives the module.
    explicit SingleSignOnPageModule(SignInBrake& brake)
        : m_brake(brake) {}

    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

    // The only return address the page sends a token to; anything else would
    // hand the token to whoever wrote the link.
    static constexpr const char* kReturnTarget = "plenzo-sso-login://";
    static constexpr qint64 kMaxFormBytes = 8 * 1024;
    static constexpr qint64 kTokenLifetimeMs = 5 * 60 * 1000;

    static QString page(const QString& query, const QString& email, const QString& error);
    // Sends the browser on to `target`, the return address with the user id and token.
    static QString returnPage(const QString& target);

private:
    SignInBrake& m_brake;
};
