#pragma once
// An X server of the test's own with two screens: the main one of 1280 by 800
// and a second of 1024 by 768, as on a desk with two monitors. start() points
// DISPLAY of this process at it; call it before the application is made. A
// failure to start is told on the error channel.
#include "Support/SpawnedServer.h"

#include <QString>

class TwoScreenDisplay {
public:
    bool start();

private:
    SpawnedServer m_server;
};
