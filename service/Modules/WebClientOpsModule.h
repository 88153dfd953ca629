#pragma once
// The operations only the service's own web client uses: a binder's whole page
// in one answer (with links to its stored bytes) and the meet page's join,
// leave and end. Also serves those links under /service/content/.
#include "service/Modules/ServiceModule.h"

#include <memory>

class WebContentLinks;

class WebClientOpsModule : public ServiceModule {
public:
    WebClientOpsModule();
    ~WebClientOpsModule() override;
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

private:
    std::shared_ptr<WebContentLinks> m_links;
};
