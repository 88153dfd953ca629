#pragma once
// The one web engine profile of the web windows and their pop-ups. It is made
// with the first web window, so the engine never starts before one is needed.
class QNetworkCookieJar;
class QWebEngineProfile;

class PZWebEngineProfile {
public:
    static QWebEngineProfile* shared();
    static bool isLoaded();
    // The profile's cookies as they change, for requests of our own in the page's session.
    static QNetworkCookieJar* cookies();
    // The engine's sandbox cannot start for root; users are never root.
    static void prepareEnvironment();
};
