#pragma once
// The code-flow sign-in window's page. A navigation to the redirect address is
// never loaded: the page keeps it and hands it to its owner, so the code stays
// inside the application.
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class PZOAuthSignInWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    PZOAuthSignInWebPage(const QUrl& redirect, QObject* parent = nullptr);

    // Same scheme, host (any case), port and path as the redirect address.
    static bool isRedirect(const QUrl& url, const QUrl& redirect);

    // Called on a later turn with each redirect the page was sent to.
    void setRedirectHandler(std::function<void(const QUrl&)> handler) { m_handler = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QUrl m_redirect;
    std::function<void(const QUrl&)> m_handler;
};
