#pragma once
// The single-sign-on window's page. The service ends its sign-in by sending the
// page to the application's own scheme; the page keeps that address to itself
// instead of letting it leave the application.
#include <QWebEnginePage>

#include <functional>

class PZSSOLoginWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    static constexpr const char* kReturnScheme = "plenzo-sso-login";

    explicit PZSSOLoginWebPage(QObject* parent = nullptr);

    // Called on a later turn with each return address the page was sent to.
    void setReturnURLHandler(std::function<void(const QUrl&)> handler) { m_handler = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    std::function<void(const QUrl&)> m_handler;
};
