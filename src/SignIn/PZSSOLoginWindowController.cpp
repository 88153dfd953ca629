/*
 * Opens the service's sign-in page in a window and passes the outcome to a delegate. The
 * constructor makes the one-time value, the window and the page, then starts loading; a return
 * address goes out as returnURLReceived. isOwnReturn compares the value in that address,
 * takeReturn lets a single address through, and loggedInWithUserToken reports the result. A window
 * closed while a delegate is still set is reported as a cancel.
 */
#include "SignIn/PZSSOLoginWindowController.h"

#include "SignIn/PZSignInWebWindow.h"
#include "SignIn/PZSSOLoginWebPage.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Bundle.h"

#include <QEvent>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QWidget>

namespace {
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 600;

// 128 random bits, URL-safe.
QString newReturnState()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // 16 bytes give 22 characters once the two padding signs are dropped; this alphabet needs no
    // escaping in a query.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
}  // namespace

PZSSOLoginWindowController::PZSSOLoginWindowController(QObject* parent)
    : PZSSOLoginWindow(parent)
    , m_returnState(newReturnState())
{
    const PZSignInWebWindow made = PZSignInWebWindow::create(QSize(kWindowWidth, kWindowHeight));
    m_window = made.window;
    m_webView = made.view;
    m_page = new PZSSOLoginWebPage(m_webView);
    m_webView->setPage(m_page);
    windowDidLoad();
}

PZSSOLoginWindowController::~PZSSOLoginWindowController()
{
    // Cleared first so that nothing during the teardown can report a cancel.
    m_delegate = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

QUrl PZSSOLoginWindowController::loginPageURL() const
{
    return QUrl(Bundle::serviceBaseURL() + QStringLiteral("/ssologin?type=ios&target=plenzo-sso-login://&state=")
                + m_returnState);
}

bool PZSSOLoginWindowController::isOwnReturn(const QUrl& url) const
{
    // An address with no state, or with two of them, fails the size check even if one matches.
    const QStringList states = QUrlQuery(url).allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    return states.size() == 1 && states.first() == m_returnState;
}

void PZSSOLoginWindowController::windowDidLoad()
{
    m_window->installEventFilter(this);
    connect(m_webView, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (!title.isEmpty() && m_window)
            m_window->setWindowTitle(title);
    });
    m_page->setReturnURLHandler([this](const QUrl& url) { emit returnURLReceived(url); });
    m_webView->load(loginPageURL());
}

void PZSSOLoginWindowController::setDelegate(PZSSOLoginWindowControllerDelegate* delegate)
{
    m_delegate = delegate;
}

PZSSOLoginWindowControllerDelegate* PZSSOLoginWindowController::delegate() const
{
    return m_delegate.get();
}

void PZSSOLoginWindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PZSSOLoginWindowController::close()
{
    // QWidget::close() sends a close event even to a hidden window, which would report a cancel
    // again.
    if (m_window && m_window->isVisible())
        m_window->close();
}

bool PZSSOLoginWindowController::isWaitingForReturn() const
{
    return m_window && m_window->isVisible() && !m_returnTaken;
}

bool PZSSOLoginWindowController::takeReturn()
{
    if (!isWaitingForReturn())
        return false;
    // Set before the caller goes on, so a second address with the same state is refused.
    m_returnTaken = true;
    return true;
}

void PZSSOLoginWindowController::loggedInWithUserToken(bool loggedIn, const QString& token)
{
    if (PZSSOLoginWindowControllerDelegate* d = delegate())
        d->SSOLoginWindowControllerLoggedInWithUserToken(this, loggedIn, token);
    // close() leads to windowWillClose; with the delegate gone, a finished login is not followed
    // by a cancel.
    setDelegate(nullptr);
    if (loggedIn)
        close();
}

bool PZSSOLoginWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    // The event is passed on, so the window still closes.
    return QObject::eventFilter(watched, event);
}

void PZSSOLoginWindowController::windowWillClose()
{
    PZ_LOG_ENTRY();
    if (PZSSOLoginWindowControllerDelegate* d = delegate())
        d->SSOLoginWindowControllerCancled(this);
}
