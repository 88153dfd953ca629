#pragma once
// GET /client/<name>: the files the application downloads for itself (its
// configuration, the plug-in package, the agent version file) from
// <data>/client/. The driver sets a file's content and how it is answered,
// a Content-Disposition header included, and how slowly it is sent.
#include "service/Modules/ServiceModule.h"

#include <memory>

class ClientFilesModule : public ServiceModule {
public:
    ClientFilesModule();
    ~ClientFilesModule() override;
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
