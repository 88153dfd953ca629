#pragma once
// The whole service without its network side: the service object, the sign-in
// brake, every module and the HTTP routes they register, and the demo account.
// ravelo-service and the tests that run the service in-process build one;
// ServiceServer puts it on a port.
#include "service/Core/ServiceCore.h"
#include "service/Http/HttpRoutes.h"
#include "service/Modules/SignInBrake.h"

#include <QString>

#include <memory>
#include <vector>

class ServiceModule;

class ServiceAssembly {
public:
    struct Options : ServiceCore::Options {
        // Empty: the demo account exists but cannot sign in.
        QString demoPassword;
        SignInBrake::Policy signInBrake;
    };
    static constexpr const char* kDemoEmail = "demo@ravelo.test";

    explicit ServiceAssembly(Options options);
    ~ServiceAssembly();
    ServiceAssembly(const ServiceAssembly&) = delete;
    ServiceAssembly& operator=(const ServiceAssembly&) = delete;

    // Opens the stores and installs the modules.
    bool start(QString* error = nullptr);

    ServiceCore& core() { return *m_core; }
    const HttpRoutes& routes() const { return m_routes; }
    SignInBrake& signInBrake() { return m_signInBrake; }

private:
    void seedDemoAccount();

    Options m_options;
    // Declared first, gone last: modules and pending sign-ins reach it to the end.
    SignInBrake m_signInBrake;
    std::unique_ptr<ServiceCore> m_core;
    std::vector<std::unique_ptr<ServiceModule>> m_modules;
    HttpRoutes m_routes;
};
