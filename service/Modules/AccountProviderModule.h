#pragma once
// Stand-ins of the two outside account providers, so that their sign-in routes
// run against this machine: an authorize page of the token flow (answer in the
// fragment of the provider's success page), an authorize page and a token
// endpoint of the code flow, and the sign-in operations that take the tokens.
// Only clients registered through the driver are served.
#include "service/Modules/ProviderGrants.h"
#include "service/Modules/ServiceModule.h"

#include <QString>

#include <memory>

class SignInBrake;

class AccountProviderModule : public ServiceModule {
public:
    // Form sign-ins go through `brake`, which outlives the module.
    explicit AccountProviderModule(SignInBrake& brake)
        : m_brake(brake) {}

    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

    static constexpr const char* kTokenFlowProvider = "facebook";
    static constexpr const char* kCodeFlowProvider = "google";
    static constexpr qint64 kMaxFormBytes = 8 * 1024;

    static QString authorizePage(const QString& action, const QString& email, const QString& error);

private:
    SignInBrake& m_brake;
    std::shared_ptr<ProviderGrants> m_grants = std::make_shared<ProviderGrants>();
};
