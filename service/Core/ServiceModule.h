#pragma once
// One capability of the service: registers its operations with the dispatcher
// and its HTTP routes with the server. Each capability lives in its own files.
class ServiceCore;
class ServiceDispatcher;

class ServiceModule {
public:
    virtual ~ServiceModule() = default;
    virtual void install(ServiceCore& core, ServiceDispatcher& dispatcher) = 0;
};
