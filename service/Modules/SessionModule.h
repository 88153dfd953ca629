#pragma once
// Sign-in by password or single-sign-on token, restore by session token, logout.
#include "service/Core/ServiceModule.h"

#include <QString>

class OpCall;
struct Account;

class SessionModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher) override;

private:
    static void login(const OpCall& call);
    static void loginSingleSignOn(const OpCall& call);
    static void registerAccount(const OpCall& call);
    static void resume(const OpCall& call);
    static void logout(const OpCall& call);
    static void admit(const OpCall& call, const Account& account, const QString& how);
};
