/*
 * Lays out a toolbar by hand above a web view and keeps the two in step. Signals of the page drive
 * it: a finished load refreshes the back and forward buttons, a request for a further window is
 * loaded in place or handed to the browser by its origin, and a close asked for by the page takes
 * the same path as the Close button. That path stops the page through closePage(), which works
 * once, and then tells the delegate. The destructor stops the page without telling it.
 */
#include "WebClient/PZWebPopUpViewController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Views/PZView.h"
#include "Platform/LocalizedString.h"
#include "WebClient/PZWebOriginGuard.h"
#include "WebClient/PZWebPage.h"
#include "WebClient/PZWebPopUpViewControllerDelegate.h"

#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {
constexpr int kToolbarHeight = 36;

// The pop-up's requests carry its own fixed user agent.
class PopUpUserAgent : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Runs for the page's sub-resources as well as its document, so scripts and images are
    // requested with the same agent.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Changes the request header only: a script that reads navigator.userAgent still gets the
        // profile's value.
        info.setHttpHeader("User-Agent", PZWebPopUpViewController::kUserAgent.toUtf8());
    }
};
}  // namespace

const QString PZWebPopUpViewController::kUserAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9_4) AppleWebKit/537.77.4 (KHTML, like Gecko) Version/7.0.5 "
    "Safari/537.77.4");

PZWebPopUpViewController::PZWebPopUpViewController(QWidget* parent)
    : QWidget(parent)
{
    m_toolBarView = new PZView(this);
    auto makeButton = [this](const char* title) {
        auto* button = new PZCursorButton(m_toolBarView);
        button->setText(localizedString(QString::fromLatin1(title)));
        button->setFlat(true);
        return button;
    };
    m_backButton = makeButton("Back");
    m_forwordButton = makeButton("Forward");
    m_refreshButton = makeButton("Refresh");
    m_closeButton = makeButton("Close");
    m_loadProgressIndicator = new PZSpinningIndicatorView(m_toolBarView);
    m_webView = new QWebEngineView(this);
    m_page = new PZWebPage(m_webView);
    m_page->setChoosesMultipleFiles(false);
    // The page does not take ownership of an interceptor, so it is made a child of the page and
    // goes with it.
    m_page->setUrlRequestInterceptor(new PopUpUserAgent(m_page));
    m_webView->setPage(m_page);

    connect(m_backButton, &QPushButton::clicked, m_webView, &QWebEngineView::back);
    connect(m_forwordButton, &QPushButton::clicked, m_webView, &QWebEngineView::forward);
    connect(m_refreshButton, &QPushButton::clicked, m_webView, &QWebEngineView::reload);
    connect(m_closeButton, &QPushButton::clicked, this, &PZWebPopUpViewController::closeButtonClick);

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok) {
            m_loadProgressIndicator->stopAnimation();
            m_loadProgressIndicator->hide();
        }
        // The history can change with a failed load too, so this is outside the test.
        updateButton();
    });
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &PZWebPopUpViewController::onNewWindowRequested);
    // The page may not move or resize the pop-up.
    connect(m_page, &QWebEnginePage::geometryChangeRequested, this, [](const QRect&) {});
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &PZWebPopUpViewController::closeButtonClick);
    // Comes last: it uses the buttons, the toolbar and the spinner, which must all exist by then.
    awakeFromNib();
}

PZWebPopUpViewController::~PZWebPopUpViewController()
{
    // The page is still alive here, as child widgets are destroyed only after this body. Cutting
    // its signals now keeps them from reaching a half-destroyed controller.
    closePage();
}

void PZWebPopUpViewController::awakeFromNib()
{
    const QCursor hand(Qt::PointingHandCursor);
    m_refreshButton->setButtonCursor(hand);
    m_forwordButton->setButtonCursor(hand);
    m_backButton->setButtonCursor(hand);
    m_closeButton->setButtonCursor(hand);
    m_toolBarView->setBackgroundColor(Qt::white);
    m_loadProgressIndicator->show();
    m_loadProgressIndicator->startAnimation();
    updateButton();
}

void PZWebPopUpViewController::resizeEvent(QResizeEvent*)
{
    m_toolBarView->setGeometry(0, 0, width(), kToolbarHeight);
    // The buttons land at x = 8, 84 and 160, which leaves x at 236 and puts the 20-pixel spinner
    // at 240.
    int x = 8;
    for (PZCursorButton* button : {m_backButton, m_forwordButton, m_refreshButton}) {
        button->setGeometry(x, 4, 72, kToolbarHeight - 8);
        x += 76;
    }
    m_loadProgressIndicator->setGeometry(x + 4, 8, kToolbarHeight - 16, kToolbarHeight - 16);
    m_closeButton->setGeometry(width() - 80, 4, 72, kToolbarHeight - 8);
    // In a pop-up lower than the toolbar the height would be negative; qMax holds it at 0.
    m_webView->setGeometry(0, kToolbarHeight, width(), qMax(0, height() - kToolbarHeight));
}

void PZWebPopUpViewController::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // A further window of the page replaces the pop-up's page; one of another
    // origin is the browser's.
    const QUrl url = request.requestedUrl();
    if (!PZWebOriginGuard::allows(url, PZWebOriginGuard::serviceOrigin())) {
        PZWebOriginGuard::handOverToBrowser(url);
        return;
    }
    // Only the address of the request is used: it is an ordinary load in this view, and back
    // returns to the page before it.
    m_webView->load(url);
}

void PZWebPopUpViewController::closeButtonClick()
{
    // The delegate is told last, after the page has stopped, and on each call, even when
    // closePage() had nothing left to do.
    closePage();
    if (m_delegate)
        m_delegate->webPopUpViewControllerWillClose(this);
}

void PZWebPopUpViewController::closePage()
{
    if (m_closed)
        return;
    // Set before Stop, so that a call coming back here while the page stops returns at once.
    m_closed = true;
    m_page->triggerAction(QWebEnginePage::Stop);
    // Cuts the page's signals to this object only; the buttons stay connected to the view.
    disconnect(m_page, nullptr, this, nullptr);
}

void PZWebPopUpViewController::updateButton()
{
    m_backButton->setEnabled(m_webView->history()->canGoBack());
    m_forwordButton->setEnabled(m_webView->history()->canGoForward());
}
