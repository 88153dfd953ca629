#pragma once
// The single-sign-on window as the sign-in form knows it (made by
// PZSignInModule): the service's sign-in page, waiting while open for the one
// return address made for it.
#include <QObject>
#include <QUrl>

class PZSSOLoginWindowControllerDelegate;

class PZSSOLoginWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setDelegate(PZSSOLoginWindowControllerDelegate* delegate) = 0;
    virtual void showWindow() = 0;
    virtual void close() = 0;
    // True for a return address made for this window's request.
    virtual bool isOwnReturn(const QUrl& url) const = 0;
    // True while the window is open and no return address was taken yet.
    virtual bool isWaitingForReturn() const = 0;
    // Takes the one return address this window waits for; false when it is
    // not waiting (closed, or one was taken already).
    virtual bool takeReturn() = 0;

signals:
    // The page was sent to the application's return address.
    void returnURLReceived(const QUrl& url);
};
