#pragma once
// Uploads of pages and files into binders. A client asks for an upload over its
// control connection (`upload.begin`: binder, name, size; refused there when the
// size is above the user's limit), then streams the body to POST /uploads/<ticket>.
// Stored files come back from GET /files/<digest> with a session token.
#include "service/Modules/ServiceModule.h"

#include <memory>

class UploadModule : public ServiceModule {
public:
    UploadModule();
    ~UploadModule() override;
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
