#pragma once
// The one web engine profile of the web windows and their pop-ups. It is made
// with the first web window, so the engine never starts before one is needed.
class QWebEngineProfile;

class PZWebEngineProfile {
public:
    static QWebEngineProfile* shared();
    static bool isLoaded();
    // The engine's sandbox cannot start for root; users are never root.
    static void prepareEnvironment();
};
