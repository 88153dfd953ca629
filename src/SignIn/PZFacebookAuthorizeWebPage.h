#pragma once
// The Facebook authorize window's page: tells its owner about server redirects
// of the main frame, and keeps everything inside this one window (no other
// schemes, no pop-ups).
#include <QWebEnginePage>

#include <functional>

class PZFacebookAuthorizeWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit PZFacebookAuthorizeWebPage(QObject* parent = nullptr);

    void setServerRedirectHandler(std::function<void(const QUrl&)> handler) { m_handler = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    std::function<void(const QUrl&)> m_handler;
};
