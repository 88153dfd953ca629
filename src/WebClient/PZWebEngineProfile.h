#pragma once
// The one web engine profile of the web windows and their pop-ups. It is made
// with the first web window, so the engine never starts before one is needed,
// and released once the last page on it is gone and no download runs, so the
// engine ends its renderers; the next window makes it again from its files.
class QNetworkCookieJar;
class QWebEngineProfile;

class PZWebEngineProfile {
public:
    static QWebEngineProfile* shared();
    static bool isLoaded();
    // The profile's cookies as they change, for requests of our own in the page's session.
    static QNetworkCookieJar* cookies();
    // Each page on the profile says when it is made and when it is gone.
    static void pageMade();
    static void pageGone();
    // The engine's sandbox cannot start for root; users are never root.
    static void prepareEnvironment();
};
