#pragma once
// The client operations on binders, chats, meets and comments.
#include "service/Core/ServiceModule.h"

class BoardModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher) override;
};
