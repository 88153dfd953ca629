#pragma once
// GET /service/...: the service's small web client (its page, script and
// style), a pop-up page and an attachment, all from the service's resources.
#include "service/Core/ServiceModule.h"

class WebClientModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher) override;
};
