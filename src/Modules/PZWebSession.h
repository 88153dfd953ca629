#pragma once
// The session the web windows share with the application: its cookie, in the
// form a Set-Cookie header gives it, for the service's own address alone.
// Empty while signed out. The cookie holds a token for the web pages alone,
// not the session itself; still a secret.
#include <QByteArray>
#include <QUrl>

struct PZWebSession {
    QUrl origin;
    QByteArray cookie;

    bool isEmpty() const { return origin.isEmpty() || cookie.isEmpty(); }
};
