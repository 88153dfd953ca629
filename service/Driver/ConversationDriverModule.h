#pragma once
// The test driver's operations on conversations: act as another member, act for
// the user elsewhere, send pushes, and read back what the user did.
#include "service/Modules/ServiceModule.h"

class ConversationDriverModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
