#pragma once
// One capability of the service: registers its operations with the dispatcher
// and its HTTP routes with the list the server serves. Each capability lives in its own files.
class HttpRoutes;
class ServiceCore;
class ServiceDispatcher;

class ServiceModule {
public:
    virtual ~ServiceModule() = default;
    virtual void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) = 0;
};
