#pragma once
// GET /service/...: the service's web client (its pages, scripts and style,
// under a strict content policy), the sample pages and attachments the web
// windows are tried with, and the client's own operations. A page signs in to
// the session whose web token its profile's cookie holds (GET /service/session,
// then web.session on its connection).
#include "service/Modules/ServiceModule.h"
#include "service/Modules/WebClientOpsModule.h"

#include <memory>

class WebSessionTickets;
class WebTokens;

class WebClientModule : public ServiceModule {
public:
    WebClientModule();
    ~WebClientModule() override;
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

    // The cookie that carries a web token (web.token) to the web client's pages.
    static constexpr char kSessionCookie[] = "ravelo_session";

private:
    WebClientOpsModule m_ops;
    std::shared_ptr<WebSessionTickets> m_tickets;
    std::shared_ptr<WebTokens> m_webTokens;
};
