#pragma once
// Agents ("agent.*"): register, start, stop, update and unregister per user
// and unique id; device requests routed to the online agent and its answers,
// file answers over HTTP. With the test driver also the "driver.agent*" ops
// that act as the user's mobile device.
#include "service/Modules/ServiceModule.h"

#include <memory>

class AgentHub;
class AgentStore;

class AgentModule : public ServiceModule {
public:
    AgentModule();
    ~AgentModule() override;
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

private:
    void installDriver(ServiceDispatcher& dispatcher);

    std::unique_ptr<AgentStore> m_store;
    std::unique_ptr<AgentHub> m_hub;
};
