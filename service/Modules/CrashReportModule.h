#pragma once
// POST /crash-reports: stores the uploaded crash file. Open before sign-in.
#include "service/Modules/ServiceModule.h"

class CrashReportModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
