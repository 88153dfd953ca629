#pragma once
// Test support: one delegate for the session and the sign-in and profile models
// that writes every callback down, with where and when it came.
#include "SDK/QoBinderApp.h"
#include "SDK/UserProfileModelDelegate.h"
#include "SDK/UserRegisterLoginModelDelegate.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

class SdkRecorder : public QObject, public QoBinderApp, public UserRegisterLoginModelDelegate, public UserProfileModelDelegate {
public:
    QStringList events;
    QStringList notifications;
    QVariantMap cap;
    // Set by the test around an SDK call: a callback while it is set came inside the call.
    bool inCall = false;
    bool wrongThreadOrInsideCall = false;

    void onConnected() override { note(QStringLiteral("connected")); }
    void onDisconnected() override { note(QStringLiteral("disconnected")); }
    void onUserStateChanged(qint32 state) override { note(QStringLiteral("state:%1").arg(state)); }
    void onNotification(const QString& json) override
    {
        notifications.append(json);
        note(QStringLiteral("notification"));
    }
    void onUserLoginSuccess() override { note(QStringLiteral("loginSuccess")); }
    void onUserLoginFailed(qint32 code, const QString& message) override
    {
        note(QStringLiteral("loginFailed:%1:%2").arg(code).arg(message));
    }
    void onReadUserCapSuccess(const QVariantMap& c) override
    {
        cap = c;
        note(QStringLiteral("capSuccess"));
    }
    void onReadUserCapFailed(qint32 code, const QString&) override { note(QStringLiteral("capFailed:%1").arg(code)); }
    void userUpdated() override { note(QStringLiteral("userUpdated")); }
    void onUserLogoutSuccess() override { note(QStringLiteral("logoutSuccess")); }
    void onUserLogoutFailed(qint32 code, const QString&) override { note(QStringLiteral("logoutFailed:%1").arg(code)); }

    std::function<void(const QString&)> onEvent;

private:
    void note(const QString& e)
    {
        if (inCall || QThread::currentThread() != QCoreApplication::instance()->thread())
            wrongThreadOrInsideCall = true;
        events.append(e);
        if (onEvent)
            onEvent(e);
    }
};
