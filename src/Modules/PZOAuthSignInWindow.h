#pragma once
// An OAuth 2 provider's sign-in window as the sign-in form knows it (made by
// PZSignInModule): its completion runs once, with an authentication or an error.
#include "ModuleEntries/SignInEntries.h"
#include "Modules/PZOAuthAuthentication.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class PZOAuthSignInWindow : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const std::optional<PZOAuthAuthentication>& authentication, const QString& error)>;

    using Endpoints = PZOAuthEndpoints;

    using QObject::QObject;

    // Shows the window on its own; `completion` runs once when it ends.
    virtual void showSignInWindow(Completion completion) = 0;
    virtual void close() = 0;
};
