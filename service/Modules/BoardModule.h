#pragma once
// The client operations on binders, chats, meets, comments and searches.
#include "service/Core/ServiceModule.h"

class BoardModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher) override;
};
