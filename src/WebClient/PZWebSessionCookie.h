#pragma once
// The application's session in the web profile's cookie store: set into each
// new profile before its first page, replaced or removed as the application
// signs in or out. The profile keeps no cookie on disk, so the session lives
// in its memory only; it is never logged.
#include "Modules/PZWebSession.h"

#include <QNetworkCookie>

#include <functional>
#include <optional>

class QWebEngineCookieStore;

class PZWebSessionCookie {
public:
    // Where the session of the moment comes from; none: signed out.
    static void setSource(std::function<PZWebSession()> source);
    // Into the store of a profile just made, or again once the session changed.
    static void apply(QWebEngineCookieStore* store);
    // The session changed: the profile, when one is loaded, follows.
    static void update();
    // The cookie to set for `session`'s origin: HttpOnly, for this run only and
    // for the origin's host alone, whatever the form said; nothing when the
    // form holds no single cookie or the origin is no web address.
    static std::optional<QNetworkCookie> cookieOf(const PZWebSession& session);
};
