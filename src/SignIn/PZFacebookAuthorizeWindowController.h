#pragma once
// The Facebook sign-in window: the provider's authorize page in a web view. It
// waits, while open, for one access token on the provider's success page.
#include "Modules/PZFacebookAuthorizeWindow.h"
#include "Modules/PZFacebookAuthorizeWindowControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class PZFacebookAuthorizeWebPage;
class QWebEngineView;

class PZFacebookAuthorizeWindowController : public PZFacebookAuthorizeWindow {
    Q_OBJECT
public:
    static constexpr const char* kScope = "email,publish_actions,offline_access";
    static constexpr const char* kSuccessPath = "/connect/login_success.html";

    explicit PZFacebookAuthorizeWindowController(QObject* parent = nullptr);
    ~PZFacebookAuthorizeWindowController() override;

    // "http://" + the provider's web host + the success path.
    static QString redirectAddress();
    // The authorize address with the application identifier, the redirect
    // address and the scope as they stand, and `state` appended.
    static QString authorizeAddress(const QString& state);
    static bool isSuccessPage(const QString& address);
    // The value after `name` (which includes its "="), found anywhere in the
    // address ignoring case, up to the next "&"; nothing when absent.
    static std::optional<QString> extractParameter(const QString& name, const QString& address);
    // The address without its query or fragment, which may carry the token.
    static QString addressForLog(const QString& address);

    void setDelegate(PZFacebookAuthorizeWindowControllerDelegate* delegate) override;
    PZFacebookAuthorizeWindowControllerDelegate* delegate() const;

    QWidget* window() const { return m_window; }
    QWebEngineView* webView() const { return m_webView; }
    QString state() const { return m_state; }
    void showWindow() override;
    void close() override;
    // Open and no answer taken yet.
    bool isWaiting() const;

    void loggedInWithUserToken(bool loggedIn, const QString& token);

    QString userToken;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    void windowWillClose();
    void didReceiveServerRedirect(const QUrl& url);
    void didFinishLoad();
    // The access token of a success page whose state is ours; empty otherwise.
    QString tokenOfSuccessPage(const QString& address) const;
    void report(bool loggedIn, const QString& token);

    QPointer<QWidget> m_window;
    QWebEngineView* m_webView = nullptr;
    PZFacebookAuthorizeWebPage* m_page = nullptr;
    PZDelegatePointer<PZFacebookAuthorizeWindowControllerDelegate> m_delegate;
    QString m_state;
    bool m_reported = false;
};
