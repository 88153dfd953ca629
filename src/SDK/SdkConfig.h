#pragma once
// Where the SDK finds the service.
#include <QUrl>

class SdkConfig {
public:
    // RAVELO_SERVICE_URL when set, else the compiled-in base URL; no trailing slash.
    static QString serviceBaseURL();
    // The control WebSocket of a base URL: http→ws, https→wss, path "/ws".
    static QUrl webSocketURL(const QString& baseURL);
    // An HTTP endpoint below the base URL, e.g. httpURL(base, "/crash-reports").
    static QUrl httpURL(const QString& baseURL, const QString& path);
};
