#pragma once
// The client operations on binders, chats, meets and comments.
#include "service/Modules/ServiceModule.h"

class BoardModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
