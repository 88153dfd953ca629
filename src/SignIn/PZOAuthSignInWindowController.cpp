/*
 * Takes a sign-in from the authorize page through a code to an access token. showSignInWindow
 * keeps the completion and loads the page, redirected checks the state and takes out the code,
 * requestToken posts it and tokenAnswered reads the JSON reply. Success, refusal, incomplete
 * settings and closing by hand all end in finish, which lets only the first outcome through. One
 * object serves one sign-in, because m_finished is never set back.
 */
#include "SignIn/PZOAuthSignInWindowController.h"

#include "SignIn/PZOAuthSignInWebPage.h"
#include "SignIn/PZSignInWebWindow.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QWidget>

namespace {

constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 600;
constexpr qint64 kMaxTokenAnswerBytes = 64 * 1024;

// Gives 32 hex digits from 16 random bytes; authorizeURL sends them and redirected expects the
// same ones back.
QString newState()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

}  // namespace

PZOAuthSignInWindowController::PZOAuthSignInWindowController(const QString& scope, const QString& clientId,
                                                             const QString& clientSecret, const QString& keychainItemName,
                                                             const Endpoints& endpoints, QObject* parent)
    : PZOAuthSignInWindow(parent)
    , m_scope(scope)
    , m_clientId(clientId)
    , m_clientSecret(clientSecret)
    , m_keychainItemName(keychainItemName)
    , m_endpoints(endpoints)
    , m_state(newState())
{
}

PZOAuthSignInWindowController::~PZOAuthSignInWindowController()
{
    // Dropped first, so nothing during tear-down can run the completion.
    m_completion = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

QUrl PZOAuthSignInWindowController::authorizeURL() const
{
    QUrl url = m_endpoints.authorize;
    // Starts from the endpoint's own query, so parameters already in it are kept.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    // Values are encoded beforehand because QUrlQuery leaves a plus sign as it is, and servers
    // often read that as a space: "a b+c" goes out as "a%20b%2Bc".
    query.addQueryItem(QStringLiteral("client_id"), QString::fromLatin1(QUrl::toPercentEncoding(m_clientId)));
    query.addQueryItem(QStringLiteral("redirect_uri"), QString::fromLatin1(QUrl::toPercentEncoding(m_endpoints.redirect.toString())));
    query.addQueryItem(QStringLiteral("scope"), QString::fromLatin1(QUrl::toPercentEncoding(m_scope)));
    query.addQueryItem(QStringLiteral("state"), m_state);
    url.setQuery(query);
    return url;
}

void PZOAuthSignInWindowController::showSignInWindow(Completion completion)
{
    PZ_LOG_ENTRY();
    m_completion = std::move(completion);
    if (m_clientId.isEmpty() || m_clientSecret.isEmpty() || !m_endpoints.authorize.isValid() || !m_endpoints.token.isValid()
        || !m_endpoints.redirect.isValid()) {
        // Not on a later turn would be inside the caller; keep the order callers expect.
        QPointer<PZOAuthSignInWindowController> self(this);
        QMetaObject::invokeMethod(
            this, [self] {
                if (self)
                    self->finish(std::nullopt, localizedString(QStringLiteral("This sign-in is not set up.")));
            },
            Qt::QueuedConnection);
        return;
    }
    // A further call finds the window already made and only brings it forward; the page is not
    // loaded again.
    if (!m_window) {
        const PZSignInWebWindow made = PZSignInWebWindow::create(QSize(kWindowWidth, kWindowHeight));
        m_window = made.window;
        m_webView = made.view;
        m_page = new PZOAuthSignInWebPage(m_endpoints.redirect, m_webView);
        m_webView->setPage(m_page);
        m_window->installEventFilter(this);
        connect(m_webView, &QWebEngineView::titleChanged, this, [this](const QString& title) {
            if (!title.isEmpty() && m_window)
                m_window->setWindowTitle(title);
        });
        // Must be set before the load, or an immediate redirect would be refused with nobody told.
        m_page->setRedirectHandler([this](const QUrl& url) { redirected(url); });
        m_webView->load(authorizeURL());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PZOAuthSignInWindowController::close()
{
    // While the sign-in waits, this counts as closing by hand and ends it with an error. Once a
    // code is caught the window is hidden, so this does nothing and the token request runs on.
    if (m_window && m_window->isVisible())
        m_window->close();
}

bool PZOAuthSignInWindowController::isWaiting() const
{
    return m_window && m_window->isVisible() && !m_finished;
}

void PZOAuthSignInWindowController::redirected(const QUrl& url)
{
    // One answer, and only while this window waits for it.
    if (!isWaiting() || m_network)
        return;
    const QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        PZ_LOG_ERROR("the answer does not carry this window's state, dropped");
        // A wrong state leaves the window waiting, whereas an error or a missing code ends the
        // sign-in.
        return;
    }
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        const QString description = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        PZ_LOG("the provider refused: %@", error);
        finish(std::nullopt, description.isEmpty() ? error : StringFormat::fill(QStringLiteral("%@: %@"), error, description));
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        finish(std::nullopt, localizedString(QStringLiteral("The sign-in answer carries no code.")));
        return;
    }
    // Hidden, not closed: a close event here would be taken by the filter as the user giving up.
    if (m_window)
        m_window->hide();
    requestToken(code);
}

void PZOAuthSignInWindowController::requestToken(const QString& code)
{
    PZ_LOG_ENTRY();
    m_network = new QNetworkAccessManager(this);
    QUrlQuery form;
    const auto put = [&form](const QString& key, const QString& value) {
        form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    put(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    put(QStringLiteral("code"), code);
    put(QStringLiteral("client_id"), m_clientId);
    put(QStringLiteral("client_secret"), m_clientSecret);
    // OAuth 2 requires the same redirect address here as in the authorize request.
    put(QStringLiteral("redirect_uri"), m_endpoints.redirect.toString());
    QNetworkRequest request(m_endpoints.token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A redirect from the token endpoint is not followed, so the client secret goes to no other
    // address; the 3xx status then counts as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->post(request, form.query(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { tokenAnswered(reply); });
}

void PZOAuthSignInWindowController::tokenAnswered(QNetworkReply* reply)
{
    // The reply is still emitting its signal, so it may only be deleted later; until then it can
    // be read.
    reply->deleteLater();
    // Without any HTTP answer, as when the connection fails, the attribute is empty and the status
    // becomes 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Reads at most 65536 bytes. A longer answer is cut off, no longer parses as JSON and so ends
    // as one without a token.
    const QByteArray body = reply->read(kMaxTokenAnswerBytes);
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QString token = answer.value(QLatin1String("access_token")).toString();
    if (status != 200 || token.isEmpty()) {
        const QString error = answer.value(QLatin1String("error")).toString();
        PZ_LOG("the token request failed: status %d, %@", status, error);
        // The provider's own error text is preferred, with the network layer's text as the
        // fallback.
        const QString reason = error.isEmpty() ? reply->errorString() : error;
        finish(std::nullopt, StringFormat::fill(localizedString(QStringLiteral("The token request failed (%d): %@")), status, reason));
        return;
    }
    PZOAuthAuthentication authentication;
    authentication.accessToken = token;
    authentication.tokenType = answer.value(QLatin1String("token_type")).toString();
    // JSON numbers are read as doubles. A missing value, or one sent as a string, gives 0.
    authentication.expiresIn = qint64(answer.value(QLatin1String("expires_in")).toDouble());
    finish(authentication, QString());
}

void PZOAuthSignInWindowController::finish(const std::optional<PZOAuthAuthentication>& authentication, const QString& error)
{
    if (m_finished)
        return;
    // Set before the window closes and the completion runs, so neither can lead to a second
    // result.
    m_finished = true;
    if (m_window && m_window->isVisible()) {
        m_closing = true;
        m_window->close();
        m_closing = false;
    }
    // Moved out before the call, and no member is touched afterwards, so the completion may drop
    // this controller.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(authentication, error);
}

bool PZOAuthSignInWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // m_closing and m_finished mark a close made by finish itself, which must not be reported as
    // the user's. By the time the queued call runs the window is hidden, so finish skips its own
    // closing step.
    if (watched == m_window && event->type() == QEvent::Close && !m_closing && !m_finished) {
        PZ_LOG("the sign-in window was closed by hand");
        // Finish after the close itself is done.
        QPointer<PZOAuthSignInWindowController> self(this);
        QMetaObject::invokeMethod(
            this, [self] {
                if (self)
                    self->finish(std::nullopt, localizedString(QStringLiteral("The sign-in window was closed.")));
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
