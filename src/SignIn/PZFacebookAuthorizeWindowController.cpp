/*
 * Takes a sign-in from the provider's authorize page to an access token. The constructor builds
 * the window and starts loading; answers count only while the window is visible and nothing has
 * been reported. A redirect to the success page stores its token in userToken, and the next
 * finished load reports it. If no redirect gave a token, the finished page's own address is
 * checked. The delegate is dropped after a result, so a later close does not reach it as a cancel.
 */
#include "SignIn/PZFacebookAuthorizeWindowController.h"

#include "SignIn/PZFacebookAuthorizeWebPage.h"
#include "SignIn/PZSignInWebWindow.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Bundle.h"
#include "Platform/StringFormat.h"

#include <QEvent>
#include <QRandomGenerator>
#include <QWebEngineView>
#include <QWidget>

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 600;
constexpr int kSchemeLength = 7;  // "http://"

// Trailing slashes go because authorizeAddress adds a path that begins with one.
QString graphBase()
{
    QString base = Bundle::productSetting(QStringLiteral("facebookGraphURL"));
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// Four 32-bit words from the system generator make 16 bytes, or 32 hex digits, which need no
// escaping in an address.
QString newState()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

}  // namespace

PZFacebookAuthorizeWindowController::PZFacebookAuthorizeWindowController(QObject* parent)
    : PZFacebookAuthorizeWindow(parent)
    , m_state(newState())
{
    const PZSignInWebWindow made = PZSignInWebWindow::create(QSize(kWindowWidth, kWindowHeight));
    m_window = made.window;
    m_webView = made.view;
    m_page = new PZFacebookAuthorizeWebPage(m_webView);
    m_webView->setPage(m_page);
    windowDidLoad();
}

PZFacebookAuthorizeWindowController::~PZFacebookAuthorizeWindowController()
{
    // Delegate and filter go first, so tearing the window down cannot be reported as a cancel.
    m_delegate = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

QString PZFacebookAuthorizeWindowController::redirectAddress()
{
    return QStringLiteral("http://") + Bundle::productSetting(QStringLiteral("facebookWebHost")) + QLatin1String(kSuccessPath);
}

QString PZFacebookAuthorizeWindowController::authorizeAddress(const QString& state)
{
    // The provider takes these as they stand; only our own state is added.
    return graphBase()
        + StringFormat::fill(QStringLiteral("/oauth/authorize?client_id=%@&redirect_uri=%@&scope=%@&type=user_agent&display=popup"),
                             Bundle::productSetting(QStringLiteral("facebookClientId")), redirectAddress(), QString::fromLatin1(kScope))
        + QStringLiteral("&state=") + state;
}

// Compares from the host onwards, so http and https both match: 8 characters are cut for https,
// otherwise 7. A matching start is enough, since the answer's parameters follow the path.
bool PZFacebookAuthorizeWindowController::isSuccessPage(const QString& address)
{
    const QString https = QStringLiteral("https://");
    const QString rest = address.startsWith(https) ? address.mid(https.size()) : address.mid(kSchemeLength);
    return rest.startsWith(redirectAddress().mid(kSchemeLength), Qt::CaseInsensitive);
}

// With "access_token=" and "#access_token=abc&expires_in=60", the name is at 1, the value starts
// at 14 and the "&" is at 17, which gives "abc". Without a later "&" the rest of the address is
// taken. A name with nothing after it gives an empty string, not nullopt, and the value is not
// percent-decoded.
std::optional<QString> PZFacebookAuthorizeWindowController::extractParameter(const QString& name, const QString& address)
{
    if (name.isEmpty())
        return std::nullopt;
    const qsizetype at = address.indexOf(name, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + name.size();
    const qsizetype end = address.indexOf(u'&', start);
    return address.mid(start, end < 0 ? -1 : end - start);
}

// Cuts at whichever mark comes first: "p?a#b" has them at 1 and 3 and gives "p".
QString PZFacebookAuthorizeWindowController::addressForLog(const QString& address)
{
    qsizetype cut = address.size();
    for (QChar c : {QChar(u'?'), QChar(u'#')}) {
        const qsizetype at = address.indexOf(c);
        if (at >= 0 && at < cut)
            cut = at;
    }
    return address.left(cut);
}

// The filter and both handlers are in place before the load starts, so no early redirect or finish
// is missed.
void PZFacebookAuthorizeWindowController::windowDidLoad()
{
    m_window->installEventFilter(this);
    m_page->setServerRedirectHandler([this](const QUrl& url) { didReceiveServerRedirect(url); });
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool) { didFinishLoad(); });
    m_webView->load(QUrl(authorizeAddress(m_state)));
}

void PZFacebookAuthorizeWindowController::setDelegate(PZFacebookAuthorizeWindowControllerDelegate* delegate)
{
    m_delegate = delegate;
}

PZFacebookAuthorizeWindowControllerDelegate* PZFacebookAuthorizeWindowController::delegate() const
{
    return m_delegate.get();
}

void PZFacebookAuthorizeWindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PZFacebookAuthorizeWindowController::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
}

bool PZFacebookAuthorizeWindowController::isWaiting() const
{
    return m_window && m_window->isVisible() && !m_reported;
}

QString PZFacebookAuthorizeWindowController::tokenOfSuccessPage(const QString& address) const
{
    const std::optional<QString> token = extractParameter(QStringLiteral("access_token="), address);
    const std::optional<QString> expires = extractParameter(QStringLiteral("expires_in="), address);
    const std::optional<QString> reason = extractParameter(QStringLiteral("error_description="), address);
    PZ_LOG("tokenExpires [%@]", expires.value_or(QString()));
    // A missing state reads as empty and cannot equal the 32 digits of m_state, so it is dropped
    // like a wrong one.
    PZ_LOG("errorReason [%@]", reason.value_or(QString()));
    // An answer to a request this window did not make is not taken.
    if (extractParameter(QStringLiteral("state="), address).value_or(QString()) != m_state) {
        PZ_LOG_ERROR("the answer does not carry this window's state, dropped");
        return QString();
    }
    return token.value_or(QString());
}

void PZFacebookAuthorizeWindowController::didReceiveServerRedirect(const QUrl& url)
{
    if (!userToken.isEmpty() || !isWaiting())
        return;
    const QString address = url.toString(QUrl::FullyEncoded);
    PZ_LOG("didReceiveServerRedirectForProvisionalLoadForFrame: {%@}", addressForLog(address));
    if (!isSuccessPage(address))
        return;
    const QString token = tokenOfSuccessPage(address);
    // Only stored here; didFinishLoad reports it once a load has ended.
    if (!token.isEmpty())
        userToken = token;
}

void PZFacebookAuthorizeWindowController::didFinishLoad()
{
    if (!isWaiting())
        return;
    const QString address = m_webView->url().toString(QUrl::FullyEncoded);
    PZ_LOG("didFinishLoadForFrame: {%@}", addressForLog(address));
    // A token caught on a redirect wins, whatever page has finished loading.
    if (!userToken.isEmpty()) {
        report(true, userToken);
        return;
    }
    // The provider's own pages finish here too, and the wait goes on through them.
    if (!isSuccessPage(address))
        return;
    const QString token = tokenOfSuccessPage(address);
    if (!token.isEmpty())
        userToken = token;
    // A success page without a usable token also ends the wait, reported as false with an empty
    // token.
    report(!token.isEmpty(), token);
}

void PZFacebookAuthorizeWindowController::report(bool loggedIn, const QString& token)
{
    // Set before the delegate is called, so isWaiting() is already false if another load finishes
    // meanwhile. Hiding sends no close event, so the filter sees no cancel.
    m_reported = true;
    if (m_window)
        m_window->hide();
    loggedInWithUserToken(loggedIn, token);
}

void PZFacebookAuthorizeWindowController::loggedInWithUserToken(bool loggedIn, const QString& token)
{
    // Members are still used after this call, so the delegate must not delete the controller
    // directly inside it.
    if (PZFacebookAuthorizeWindowControllerDelegate* d = delegate())
        d->facebookAuthorizeWindowControllerLoggedInWithUserToken(this, loggedIn, token);
    setDelegate(nullptr);
    if (loggedIn)
        close();
}

bool PZFacebookAuthorizeWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // close() on a visible window arrives here just like the user's own click, so it counts as a
    // cancel while a delegate is set.
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void PZFacebookAuthorizeWindowController::windowWillClose()
{
    PZ_LOG_ENTRY();
    if (PZFacebookAuthorizeWindowControllerDelegate* d = delegate())
        d->facebookAuthorizeWindowControllerCancled(this);
}
