#pragma once
// The Facebook sign-in window as the sign-in form knows it (made by
// PZSignInModule); it reports to its delegate.
#include <QObject>

class PZFacebookAuthorizeWindowControllerDelegate;

class PZFacebookAuthorizeWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setDelegate(PZFacebookAuthorizeWindowControllerDelegate* delegate) = 0;
    virtual void showWindow() = 0;
    virtual void close() = 0;
};
