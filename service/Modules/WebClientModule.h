#pragma once
// GET /service/...: the service's web client (its pages, scripts and style,
// under a strict content policy), the sample pages and attachments the web
// windows are tried with, and the client's own operations.
#include "service/Modules/ServiceModule.h"
#include "service/Modules/WebClientOpsModule.h"

class WebClientModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

private:
    WebClientOpsModule m_ops;
};
