/*
 * Receives the outcomes of the profile model's requests, each as a success or a failure with code
 * and text, and userUpdated(), which comes unasked when the session's profile changes. Every
 * default does nothing, so subclasses override selectively.
 */
#pragma once
#include <QString>
#include <QVariantMap>

class UserProfileModelDelegate {
public:
    virtual ~UserProfileModelDelegate() = default;
    virtual void onReadUserCapSuccess(const QVariantMap& cap) { Q_UNUSED(cap); }
    virtual void onReadUserCapFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void userUpdated() {}
    virtual void onUserLogoutSuccess() {}
    virtual void onUserLogoutFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void onFetchTokenSuccess(const QString& token) { Q_UNUSED(token); }
    virtual void onFetchTokenFailedWithCode(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
};
