#pragma once
// The session's delegate.
#include <QString>

class QoBinderApp {
public:
    virtual ~QoBinderApp() = default;
    virtual void onConnected() = 0;
    virtual void onDisconnected() = 0;
    virtual void onUserStateChanged(qint32 state) = 0;
    // One push message as JSON text.
    virtual void onNotification(const QString& json) { Q_UNUSED(json); }
};
