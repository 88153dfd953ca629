#pragma once
// A page that a script of the web client opened, shown in a small browser
// view over its web window: back, forward, refresh, close and a spinner. No
// script bridge and no search.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "WebClient/PZWebPopUpViewControllerDelegate.h"

#include <QPointer>
#include <QWidget>

class PZCursorButton;
class PZSpinningIndicatorView;
class PZView;
class PZWebPage;
class QWebEngineNewWindowRequest;
class QWebEngineView;

class PZWebPopUpViewController : public QWidget {
    Q_OBJECT
public:
    static const QString kUserAgent;

    explicit PZWebPopUpViewController(QWidget* parent = nullptr);
    ~PZWebPopUpViewController() override;

    // Not owned; the owner clears it before it goes.
    void setDelegate(PZWebPopUpViewControllerDelegate* delegate) { m_delegate = delegate; }
    PZWebPopUpViewControllerDelegate* delegate() const { return m_delegate; }

    void closeButtonClick();
    void closePage();
    void updateButton();

    QWebEngineView* webView() const { return m_webView; }
    PZWebPage* page() const { return m_page; }
    PZCursorButton* refreshButton() const { return m_refreshButton; }
    PZCursorButton* closeButton() const { return m_closeButton; }
    PZCursorButton* backButton() const { return m_backButton; }
    PZCursorButton* forwordButton() const { return m_forwordButton; }
    PZSpinningIndicatorView* loadProgressIndicator() const { return m_loadProgressIndicator; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);

    PZDelegatePointer<PZWebPopUpViewControllerDelegate> m_delegate;
    PZCursorButton* m_refreshButton = nullptr;
    PZCursorButton* m_closeButton = nullptr;
    PZCursorButton* m_backButton = nullptr;
    PZCursorButton* m_forwordButton = nullptr;
    PZView* m_toolBarView = nullptr;
    QWebEngineView* m_webView = nullptr;
    PZWebPage* m_page = nullptr;
    PZSpinningIndicatorView* m_loadProgressIndicator = nullptr;
    bool m_closed = false;
};
