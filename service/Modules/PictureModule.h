#pragma once
// GET /pictures/<digest>: profile pictures and thumbnails for the SDK's cache.
// The driver sets a user's picture (driver.setPicture).
#include "service/Modules/ServiceModule.h"

class PictureModule : public ServiceModule {
public:
    void install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes) override;
};
