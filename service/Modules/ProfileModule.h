#pragma once
// The signed-in user's profile and cap.
#include "service/Modules/ServiceModule.h"

class ProfileModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
