#pragma once
// A sign-in window for an OAuth 2 provider's code flow: the provider's page in
// a web view, the code caught on its way to the redirect address (checked
// against this window's state), then traded for an access token with the
// client secret. The completion runs once, with an authentication or an error.
#include "Modules/PZOAuthSignInWindow.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class PZOAuthSignInWebPage;
class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineView;

class PZOAuthSignInWindowController : public PZOAuthSignInWindow {
    Q_OBJECT
public:
    PZOAuthSignInWindowController(const QString& scope, const QString& clientId, const QString& clientSecret,
                                  const QString& keychainItemName, const Endpoints& endpoints, QObject* parent = nullptr);
    ~PZOAuthSignInWindowController() override;

    QString keychainItemName() const { return m_keychainItemName; }
    QString state() const { return m_state; }
    QUrl authorizeURL() const;

    // Shows the window on its own; `completion` runs once when it ends.
    void showSignInWindow(Completion completion) override;
    void close() override;
    // Open and not finished.
    bool isWaiting() const;

    QWidget* window() const { return m_window; }
    QWebEngineView* webView() const { return m_webView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redirected(const QUrl& url);
    void requestToken(const QString& code);
    void tokenAnswered(QNetworkReply* reply);
    void finish(const std::optional<PZOAuthAuthentication>& authentication, const QString& error);

    QString m_scope;
    QString m_clientId;
    QString m_clientSecret;
    QString m_keychainItemName;
    Endpoints m_endpoints;
    QString m_state;
    Completion m_completion;
    bool m_finished = false;
    bool m_closing = false;
    QPointer<QWidget> m_window;
    QWebEngineView* m_webView = nullptr;
    PZOAuthSignInWebPage* m_page = nullptr;
    QNetworkAccessManager* m_network = nullptr;
};
