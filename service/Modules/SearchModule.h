#pragma once
// The client's searches: binders by name in pages, and within one binder its
// chats, pages and to-dos by text.
#include "service/Modules/ServiceModule.h"

class SearchModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
