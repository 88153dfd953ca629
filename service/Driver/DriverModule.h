#pragma once
// The test driver's operations ("driver.*"): only installed with --test-control
// and only reachable over the control channel.
#include "service/Modules/ServiceModule.h"

class DriverModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
