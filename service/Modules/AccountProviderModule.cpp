/*
 * Serves authorize pages for two provider flows and signs sessions in with the tokens they lead
 * to. ProviderRoute picks an exchange by path; AuthorizeExchange checks the client, has the
 * password verified under the SignInBrake, and redirects with a token or a code. TokenExchange
 * trades a code for a token, and signInWithProviderToken() turns a token into a service session.
 * Routes and operations share one ProviderGrants object, so a client must be registered there
 * before its authorize request gets a form.
 */
#include "service/Modules/AccountProviderModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Stores/ConnectionLog.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Modules/SignInBrake.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Core/ServiceDispatcher.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/ServiceLog.h"
#include "service/Stores/TokenStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

using Grants = std::shared_ptr<ProviderGrants>;

// These strings are also the provider key in ProviderGrants, the values requireProvider() accepts
// and the ending of the connection log entry.
const QString kTokenFlow = QString::fromLatin1(AccountProviderModule::kTokenFlowProvider);
const QString kCodeFlow = QString::fromLatin1(AccountProviderModule::kCodeFlowProvider);

QString formValue(const QUrlQuery& form, const QString& key)
{
    // Form bodies encode blanks as '+'; QUrlQuery leaves them as they are.
    QString raw = form.queryItemValue(key, QUrl::PrettyDecoded);
    // Blanks are restored before the percent decoding, so a real plus sign, sent as %2B, survives:
    // "a+b%2Bc" becomes "a b+c".
    raw.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

QString queryValue(const QString& query, const QString& key)
{
    // Unlike in formValue(), a '+' stays a '+'. A missing key gives an empty string, so callers
    // cannot tell absent from empty.
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

QString encoded(const QString& value)
{
    // QUrlQuery takes percent sequences in a value as already encoded, so a value must be encoded
    // before it is added: a state of "a%41" goes in as "a%2541" and comes back to the client
    // unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

HttpResponse htmlPage(int status, const QString& html)
{
    HttpResponse r = HttpResponse::text(status, html.toUtf8(), "text/html; charset=utf-8");
    r.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return r;
}

HttpResponse jsonAnswer(int status, const QJsonObject& body)
{
    HttpResponse r = HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The body may hold an access token, which must not stay in a cache.
    r.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return r;
}

// The provider and flow an authorize path belongs to; empty when none.
QString providerOfAuthorizePath(const QString& path)
{
    if (path == QLatin1String("/oauth/authorize"))
        return kTokenFlow;
    if (path == QLatin1String("/o/oauth2/auth"))
        return kCodeFlow;
    return QString();
}

// Redirects only ever go to the address the client registered: anything else
// would hand the grant to whoever wrote the link.
std::optional<ProviderGrants::Client> checkedClient(const ProviderGrants& grants, const QString& provider, const QString& query)
{
    const QString clientId = queryValue(query, QStringLiteral("client_id"));
    if (clientId.isEmpty())
        return std::nullopt;
    std::optional<ProviderGrants::Client> client = grants.client(provider, clientId);
    if (!client || client->redirectURI != queryValue(query, QStringLiteral("redirect_uri")))
        return std::nullopt;
    if (provider == kCodeFlow && queryValue(query, QStringLiteral("response_type")) != QLatin1String("code"))
        return std::nullopt;
    return client;
}

QByteArray withParameters(const QString& address, QChar separator, const QUrlQuery& parameters)
{
    QString out = address;
    if (separator == u'?' && address.contains(u'?'))
        separator = u'&';
    out += separator + parameters.query(QUrl::FullyEncoded);
    return QUrl(out).toEncoded();
}

// One request to an authorize page: a GET shows the form, a POST decides it. finish() and
// finishLater() share before() and answer(); the second also waits as long as the brake asks and
// gets the password result through a callback.
class AuthorizeExchange : public HttpExchange {
public:
    AuthorizeExchange(ServiceCore& core, SignInBrake& brake, Grants grants, QString provider, QByteArray method, QString query)
        : m_core(core)
        , m_brake(brake)
        , m_grants(std::move(grants))
        , m_provider(std::move(provider))
        , m_method(std::move(method))
        , m_query(std::move(query))
    {
    }
    // write() gathers the body without a check of its own, so this limit of 8 * 1024 = 8192 bytes
    // is what bounds m_body.
    qint64 maxBodySize() const override { return AccountProviderModule::kMaxFormBytes; }
    bool write(QByteArrayView chunk) override
    {
        m_body.append(chunk.data(), chunk.size());
        return true;
    }
    HttpResponse finish() override
    {
        Attempt attempt;
        if (std::optional<HttpResponse> early = before(&attempt))
            return *early;
        return answer(attempt, m_core.accounts().verify(attempt.email, attempt.password));
    }

    // The same with the password hashed off the thread answering requests.
    void finishLater(std::function<void(const HttpResponse&)> respond) override
    {
        Attempt attempt;
        if (std::optional<HttpResponse> early = before(&attempt))
            return respond(*early);
        // The exchange may be deleted while the timer or the password check is pending. The
        // callbacks therefore carry their own pointers to the core and the brake, and test `alive`
        // before they use `this`.
        ServiceCore* core = &m_core;
        SignInBrake* brake = &m_brake;
        std::weak_ptr<char> alive = m_alive;
        // A slowed try waits before its password is looked at.
        const int wait = brake->checking(attempt.email, nullptr);
        // With the brake as context object, the timer does not fire once the brake is destroyed.
        QTimer::singleShot(wait, brake, [this, core, brake, alive, attempt, respond = std::move(respond)]() mutable {
            if (alive.expired()) {
                // The client left during the wait: the try announced with checking() is closed,
                // and no failure is counted because the password was never verified.
                brake->settled(attempt.email, nullptr);
                return;
            }
            core->accounts().verifyLater(attempt.email, attempt.password,
                                         [this, brake, alive, attempt, respond = std::move(respond)](std::optional<Account> account) {
                                             brake->settled(attempt.email, nullptr);
                                             if (alive.expired()) {
                                                 // A wrong password still counts when the client has
                                                 // left, so closing the connection early does not
                                                 // spare the try. A right one is not reported, since
                                                 // no grant follows.
                                                 if (!account)
                                                     brake->failed(attempt.email, nullptr);
                                                 return;
                                             }
                                             respond(answer(attempt, account));
                                         });
        });
    }

private:
    // Copied by value into the callbacks, so the email is still there for the brake after the
    // exchange has gone.
    struct Attempt {
        ProviderGrants::Client client;
        QString action;
        QString state;
        QString email;
        QString password;
    };

    // The answer when no password is to be looked at; else what the check needs.
    std::optional<HttpResponse> before(Attempt* attempt) const
    {
        // Checked on the GET and again on the POST. A failure shows a page and does not redirect,
        // because the address in the query is not one to send a browser to.
        const std::optional<ProviderGrants::Client> client = checkedClient(*m_grants, m_provider, m_query);
        if (!client)
            return htmlPage(400, AccountProviderModule::authorizePage(QString(), QString(), QStringLiteral("Invalid client.")));
        // A reference of only "?" and the query posts the form back to the same path with the same
        // parameters, so client_id, redirect_uri and state reach the POST through m_query.
        const QString action = QStringLiteral("?") + QUrlQuery(m_query).query(QUrl::FullyEncoded);
        if (m_method != "POST")
            return htmlPage(200, AccountProviderModule::authorizePage(action, QString(), QString()));

        const QUrlQuery form(QString::fromUtf8(m_body));
        const QString state = queryValue(m_query, QStringLiteral("state"));
        // Looked at before email and password: a refusal needs neither and never touches the
        // brake.
        if (formValue(form, QStringLiteral("decision")) == QLatin1String("deny"))
            return denied(*client, state);
        const QString email = formValue(form, QStringLiteral("email"));
        *attempt = {*client, action, state, email, formValue(form, QStringLiteral("password"))};
        return std::nullopt;
    }

    HttpResponse answer(const Attempt& attempt, const std::optional<Account>& account) const
    {
        SignInBrake& brake = m_brake;
        // A failed try shows the form again with status 200 and the email kept. The client's
        // address is visited only after a grant or a refusal.
        if (!account) {
            brake.failed(attempt.email, nullptr);
            return htmlPage(200, AccountProviderModule::authorizePage(attempt.action, attempt.email, ServiceError::message(ServiceError::kUnauthorized)));
        }
        brake.succeeded(attempt.email);
        return granted(attempt.client, account->id, attempt.state);
    }

    HttpResponse denied(const ProviderGrants::Client& client, const QString& state) const
    {
        QUrlQuery back;
        // The token flow's refusal carries one parameter more. Both flows put a refusal in the
        // query, while a granted token goes in the fragment.
        if (m_provider == kTokenFlow)
            back.addQueryItem(QStringLiteral("error_reason"), QStringLiteral("user_denied"));
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        back.addQueryItem(QStringLiteral("error_description"), encoded(QStringLiteral("Permissions error")));
        if (!state.isEmpty())
            back.addQueryItem(QStringLiteral("state"), encoded(state));
        return HttpResponse::redirect(withParameters(client.redirectURI, u'?', back));
    }

    HttpResponse granted(const ProviderGrants::Client& client, const QString& userId, const QString& state) const
    {
        // The attempt carries the client's record but not its id, so the id is read from the query
        // again.
        const QString clientId = queryValue(m_query, QStringLiteral("client_id"));
        QUrlQuery back;
        if (m_provider == kTokenFlow) {
            back.addQueryItem(QStringLiteral("access_token"), m_grants->issueToken(m_provider, userId));
            // Milliseconds become whole seconds: a lifetime of 3600000 would be sent as 3600.
            back.addQueryItem(QStringLiteral("expires_in"), QString::number(ProviderGrants::kTokenLifetimeMs / 1000));
        } else {
            // The code is issued for this client id and redirect address; TokenExchange passes
            // both to redeemCode() along with the code.
            back.addQueryItem(QStringLiteral("code"), m_grants->issueCode(m_provider, clientId, client.redirectURI, userId));
        }
        if (!state.isEmpty())
            back.addQueryItem(QStringLiteral("state"), encoded(state));
        ServiceLog::write(QStringLiteral("account provider %1: grant issued").arg(m_provider));
        // The token flow answers in the fragment, which browsers never send on.
        return HttpResponse::redirect(withParameters(client.redirectURI, m_provider == kTokenFlow ? u'#' : u'?', back));
    }

    ServiceCore& m_core;
    SignInBrake& m_brake;
    Grants m_grants;
    QString m_provider;
    QByteArray m_method;
    QString m_query;
    QByteArray m_body;
    // Gone with the exchange: a late password check then answers no one.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

// Exchanges a code for an access token. The checks run from grant type to client to code, so a
// code is redeemed only after the client has proved its secret.
class TokenExchange : public HttpExchange {
public:
    explicit TokenExchange(Grants grants)
        : m_grants(std::move(grants)) {}
    qint64 maxBodySize() const override { return AccountProviderModule::kMaxFormBytes; }
    bool write(QByteArrayView chunk) override
    {
        m_body.append(chunk.data(), chunk.size());
        return true;
    }
    HttpResponse finish() override
    {
        const QUrlQuery form(QString::fromUtf8(m_body));
        if (formValue(form, QStringLiteral("grant_type")) != QLatin1String("authorization_code"))
            return error(400, QStringLiteral("unsupported_grant_type"));
        const QString clientId = formValue(form, QStringLiteral("client_id"));
        const std::optional<ProviderGrants::Client> client = m_grants->client(kCodeFlow, clientId);
        // A client registered with an empty secret is refused here, even if the form sends an
        // empty one too; otherwise the two would compare equal.
        if (!client || client->secret.isEmpty() || client->secret != formValue(form, QStringLiteral("client_secret")))
            return error(401, QStringLiteral("invalid_client"));
        const std::optional<QString> user = m_grants->redeemCode(kCodeFlow, clientId, formValue(form, QStringLiteral("redirect_uri")),
                                                                 formValue(form, QStringLiteral("code")));
        if (!user)
            return error(400, QStringLiteral("invalid_grant"));
        QJsonObject body;
        // The token is issued to the user the code stood for; the form itself names no user.
        body.insert(QLatin1String("access_token"), m_grants->issueToken(kCodeFlow, *user));
        body.insert(QLatin1String("token_type"), QStringLiteral("Bearer"));
        body.insert(QLatin1String("expires_in"), double(ProviderGrants::kTokenLifetimeMs / 1000));
        return jsonAnswer(200, body);
    }

private:
    static HttpResponse error(int status, const QString& code)
    {
        QJsonObject body;
        body.insert(QLatin1String("error"), code);
        return jsonAnswer(status, body);
    }
    Grants m_grants;
    QByteArray m_body;
};

class ProviderRoute : public HttpRoute {
public:
    ProviderRoute(ServiceCore& core, SignInBrake& brake, Grants grants)
        : m_core(core)
        , m_brake(brake)
        , m_grants(std::move(grants)) {}
    // Must agree with begin(): a path accepted here and not told apart there would get the success
    // page.
    bool matches(const HttpRequestHead& head) const override
    {
        const bool get = head.method == "GET";
        const bool post = head.method == "POST";
        if (!providerOfAuthorizePath(head.path).isEmpty())
            return get || post;
        if (head.path == QLatin1String("/o/oauth2/token"))
            return post;
        return get && head.path == QLatin1String("/connect/login_success.html");
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        if (head.path == QLatin1String("/o/oauth2/token"))
            return std::make_unique<TokenExchange>(m_grants);
        const QString provider = providerOfAuthorizePath(head.path);
        // After matches(), the one path left with no provider is the success page.
        if (provider.isEmpty())
            return std::make_unique<SuccessExchange>();
        return std::make_unique<AuthorizeExchange>(m_core, m_brake, m_grants, provider, head.method, head.query);
    }

private:
    // The page where a token flow can end. The token stands in the fragment, which does not reach
    // the server, so there is nothing to read from the request.
    class SuccessExchange : public HttpExchange {
    public:
        HttpResponse finish() override
        {
            return htmlPage(200, QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Success</title></head>"
                                                "<body><p>Success</p></body></html>\n"));
        }
    };
    ServiceCore& m_core;
    SignInBrake& m_brake;
    Grants m_grants;
};

// Follows the token to a user id and the id to an account, which may have gone or been disabled
// since the token was issued. The provider is part of the lookup, so each operation asks only for
// tokens of its own flow.
void signInWithProviderToken(const OpCall& call, const ProviderGrants& grants, const QString& provider)
{
    if (call.session()->isSignedIn())
        return call.fail(ServiceError::kInvalid);
    const auto token = call.requireString("token", 256);
    if (!token)
        return;
    const std::optional<QString> userId = grants.tokenUser(provider, *token);
    const std::optional<Account> account = userId ? call.core().accounts().byId(*userId) : std::nullopt;
    if (!account)
        return call.fail(ServiceError::kUnauthorized);
    if (account->disabled)
        return call.fail(ServiceError::kForbidden, ServiceError::disabledAccount());
    // "app" is optional: a missing or non-string value becomes an empty string.
    const QString session = call.core().tokens().issueSession(account->id, call.args().value(QLatin1String("app")).toString());
    // The session is marked signed in only once a token exists, so a failure here leaves it signed
    // out.
    if (session.isEmpty())
        return call.fail(ServiceError::kServiceError);
    call.session()->signIn(account->id, session);
    call.core().connectionLog().record(account->id, QStringLiteral("signed_in_") + provider);
    QJsonObject result;
    result.insert(QLatin1String("user_id"), account->id);
    result.insert(QLatin1String("token"), session);
    result.insert(QLatin1String("user"), account->profileJson());
    call.answer(result);
}

// Gives one of the two known provider names. On null the caller must simply return, as an unknown
// name has already been answered with kInvalid.
std::optional<QString> requireProvider(const OpCall& call)
{
    const auto provider = call.requireString("provider", 16);
    if (!provider)
        return std::nullopt;
    if (*provider != kTokenFlow && *provider != kCodeFlow) {
        call.fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    return provider;
}

}  // namespace

void AccountProviderModule::install(ServiceCore& core, ServiceDispatcher& d, HttpRoutes& routes)
{
    using A = ServiceDispatcher::Access;
    routes.add(std::make_unique<ProviderRoute>(core, m_brake, m_grants));
    // The operations capture the shared pointer and not the module, so the grants live as long as
    // any of them does.
    Grants grants = m_grants;
    d.add(QStringLiteral("session.login_facebook"), A::Anyone,
          [grants](const OpCall& call) { signInWithProviderToken(call, *grants, kTokenFlow); });
    d.add(QStringLiteral("session.login_google"), A::Anyone,
          [grants](const OpCall& call) { signInWithProviderToken(call, *grants, kCodeFlow); });
    // Registers the address and secret that checkedClient() and TokenExchange later compare with.
    // Nothing is stored unless all four arguments pass.
    d.add(QStringLiteral("driver.registerProviderClient"), A::Control, [grants](const OpCall& call) {
        const auto provider = requireProvider(call);
        if (!provider)
            return;
        const auto clientId = call.requireString("client_id", 256);
        if (!clientId)
            return;
        const auto redirect = call.requireString("redirect_uri", 2048);
        if (!redirect)
            return;
        const auto secret = call.optionalString("client_secret", 256);
        if (!secret)
            return;
        grants->registerClient(*provider, *clientId, ProviderGrants::Client{*secret, *redirect});
        call.answer();
    });
    // Issues a token without the authorize page or a password. The account must exist, but a
    // disabled one still gets a token, which signInWithProviderToken() then answers with
    // kForbidden.
    d.add(QStringLiteral("driver.issueProviderToken"), A::Control, [grants](const OpCall& call) {
        const auto provider = requireProvider(call);
        if (!provider)
            return;
        const auto userId = call.requireString("user_id", 64);
        if (!userId)
            return;
        const std::optional<Account> account = call.core().accounts().byId(*userId);
        if (!account)
            return call.fail(ServiceError::kNotFound);
        QJsonObject result;
        result.insert(QLatin1String("token"), grants->issueToken(*provider, account->id));
        call.answer(result);
    });
}

// Builds the page from up to three texts, each escaped before it enters the markup because the
// email and the action come from the request.
QString AccountProviderModule::authorizePage(const QString& action, const QString& email, const QString& error)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Authorize</title>"
        "<style>body{font-family:sans-serif;margin:32px;}input{display:block;width:100%;margin:6px 0 12px;}"
        "#error{color:#b00020;}</style></head><body>\n<h1>Authorize</h1>\n");
    if (!error.isEmpty())
        html += QStringLiteral("<p id=\"error\">") + error.toHtmlEscaped() + QStringLiteral("</p>\n");
    // No action means no valid client: the page ends after the message, without a form to submit.
    if (action.isEmpty())
        return html + QStringLiteral("</body></html>\n");
    html += QStringLiteral("<form id=\"authorize\" method=\"post\" action=\"") + action.toHtmlEscaped() + QStringLiteral("\">\n");
    html += QStringLiteral("<label>Email Address<input id=\"email\" name=\"email\" type=\"email\" value=\"") + email.toHtmlEscaped()
        + QStringLiteral("\"></label>\n");
    // The password field is left empty even after a failed try. The hidden decision starts as
    // "allow", and the Cancel button changes it to "deny" just before the form is sent, which is
    // the value before() looks for.
    html += QStringLiteral("<label>Password<input id=\"password\" name=\"password\" type=\"password\"></label>\n"
                           "<input id=\"decision\" name=\"decision\" type=\"hidden\" value=\"allow\">\n"
                           "<button id=\"allow\" type=\"submit\">Allow</button>\n"
                           "<button id=\"deny\" type=\"submit\" onclick=\"document.getElementById('decision').value='deny'\">Cancel</button>\n"
                           "</form></body></html>\n");
    return html;
}
