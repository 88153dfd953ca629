#pragma once
// The web profile's request interceptor: the web windows load only from the
// service's own origin (scheme, host and port). Cookies are not kept apart by
// port, so a picture or a link to another port of the service's host would
// carry the session's cookie to whatever listens there; every request of the
// network schemes to another origin is blocked before it leaves.
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class PZWebOriginGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The origin the web windows belong to, as PZWebPage::originOf writes it.
    static QString serviceOrigin();
    // Whether a request for `url` may go out from pages of `serviceOrigin`:
    // web and socket addresses only to that origin (none when it is empty);
    // what never reaches the network (data:, blob:, about:) always.
    static bool allows(const QUrl& url, const QString& serviceOrigin);
    // A main-frame navigation that leaves the service: a web address goes to the
    // desktop's browser, and the page stays. Returns whether it was handed over.
    static bool handOverToBrowser(const QUrl& url);
};
