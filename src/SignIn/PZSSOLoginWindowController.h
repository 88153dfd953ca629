#pragma once
// The single-sign-on window: the service's sign-in page in a web view. It waits
// for one return address from that page while it is open; the page is asked
// with a one-time value that its return must carry.
#include "Modules/PZSSOLoginWindow.h"
#include "Modules/PZSSOLoginWindowControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class PZSSOLoginWebPage;
class QWebEngineView;

class PZSSOLoginWindowController : public PZSSOLoginWindow {
    Q_OBJECT
public:
    explicit PZSSOLoginWindowController(QObject* parent = nullptr);
    ~PZSSOLoginWindowController() override;

    // The page this window opens, with its one-time value.
    QUrl loginPageURL() const;
    QString returnState() const { return m_returnState; }
    // True for a return address made for this window's request: exactly one
    // state, equal to this window's.
    bool isOwnReturn(const QUrl& url) const override;

    void setDelegate(PZSSOLoginWindowControllerDelegate* delegate) override;
    PZSSOLoginWindowControllerDelegate* delegate() const;

    QWidget* window() const { return m_window; }
    QWebEngineView* webView() const { return m_webView; }
    void showWindow() override;
    void close() override;

    // True while the window is open and no return address was taken yet.
    bool isWaitingForReturn() const override;
    // Takes the one return address this window waits for; false when it is
    // not waiting (closed, or one was taken already).
    bool takeReturn() override;

    void loggedInWithUserToken(bool loggedIn, const QString& token);

    QString userToken;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    void windowWillClose();

    QPointer<QWidget> m_window;
    QWebEngineView* m_webView = nullptr;
    PZSSOLoginWebPage* m_page = nullptr;
    PZDelegatePointer<PZSSOLoginWindowControllerDelegate> m_delegate;
    bool m_returnTaken = false;
    const QString m_returnState;
};
