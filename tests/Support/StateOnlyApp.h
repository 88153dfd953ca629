#pragma once
// Test and bench support: the SDK's application listener for a client that
// only signs in and waits: it keeps the user's state and nothing else.
#include "SDK/QoBinderApp.h"

class StateOnlyApp : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32 s) override { state = s; }
    qint32 state = 0;
};
