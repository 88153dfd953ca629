/*
 * Receives the outcome of a sign-in or a registration through separate success and failure
 * callbacks; the defaults do nothing, so an outcome not overridden passes unnoticed.
 */
#pragma once
#include <QString>

class UserRegisterLoginModelDelegate {
public:
    virtual ~UserRegisterLoginModelDelegate() = default;
    virtual void onUserLoginSuccess() {}
    virtual void onUserLoginFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void onUserRegisterSuccess() {}
    virtual void onUserRegisterFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
};
