#pragma once
// Sign-in by password or single-sign-on token, restore by session token, logout.
#include "service/Modules/ServiceModule.h"

#include <QString>

#include <optional>
#include <utility>

class OpCall;
class SignInBrake;
struct Account;

class SessionModule : public ServiceModule {
public:
    // Password sign-ins go through `brake`, which outlives the module.
    explicit SessionModule(SignInBrake& brake)
        : m_brake(brake) {}

    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

    // Signs the connection in; without a token, a new session is issued and
    // answered with. With `deviceProof`, a password sign-in's result carries
    // the device's proof of it (`device_token`): the one it came with, or a
    // new one when that is empty.
    static void admit(const OpCall& call, const Account& account, const QString& how, std::optional<QString> token = std::nullopt,
                      std::optional<QString> deviceProof = std::nullopt);

private:
    void login(const OpCall& call);
    static void loginSingleSignOn(const OpCall& call);
    static void registerAccount(const OpCall& call);
    static void resume(const OpCall& call);
    static void logout(const OpCall& call);
    // The two texts a sign-in names itself by; nothing, after answering 400,
    // when one is missing or the connection is signed in already.
    static std::optional<std::pair<QString, QString>> credentials(const OpCall& call, const char* name, qsizetype nameLength,
                                                                  const char* secret, qsizetype secretLength);

    SignInBrake& m_brake;
};
