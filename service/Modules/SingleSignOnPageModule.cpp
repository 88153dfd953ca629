/*
 * Serves the sign-in form and handles its return over HTTP. PageRoute hands a GET to PageExchange,
 * which checks target and state and shows a blank form, and a POST to FormExchange, which repeats
 * that check, waits as long as the brake says and has the password verified. The reply is the form
 * again with an error, or a page that moves on to the return address with a token. The brake gets
 * no connection here, so tries are slowed by account alone.
 */
#include "service/Modules/SingleSignOnPageModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Modules/SignInBrake.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/ServiceLog.h"
#include "service/Stores/TokenStore.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

QString formValue(const QUrlQuery& form, const QString& key)
{
    // Form bodies encode blanks as '+'; QUrlQuery leaves them as they are.
    QString raw = form.queryItemValue(key, QUrl::PrettyDecoded);
    // Must come before the decoding: a plus the user typed arrives as %2B and turns into '+' only
    // below, so "a+b%2Bc" becomes "a b+c".
    raw.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

// The request's one-time value, handed back with the return so the window that
// asked can tell its own return from another sign-on's. Absent is allowed;
// twice or malformed is not.
bool stateIsUsable(const QString& query, QString* state)
{
    const QStringList values = QUrlQuery(query).allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    // `state` stays untouched here, so the caller sees an absent value as an empty string.
    if (values.isEmpty())
        return true;
    if (values.size() != 1)
        return false;
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{16,128}$"));
    if (!shape.match(values.first()).hasMatch())
        return false;
    *state = values.first();
    return true;
}

// Compares the whole decoded target, not a prefix, so nothing can be added to the return address.
// The state read here is dropped; answer() reads it again.
bool targetIsOurs(const QString& query)
{
    QString state;
    return QUrlQuery(query).queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded) == QLatin1String(SingleSignOnPageModule::kReturnTarget)
        && stateIsUsable(query, &state);
}

HttpResponse htmlPage(int status, const QString& html)
{
    HttpResponse r = HttpResponse::text(status, html.toUtf8(), "text/html; charset=utf-8");
    // These pages can hold an e-mail or a sign-on token, which should not stay in a browser's
    // cache.
    r.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return r;
}

class PageExchange : public HttpExchange {
public:
    explicit PageExchange(QString query)
        : m_query(std::move(query)) {}
    HttpResponse finish() override
    {
        if (!targetIsOurs(m_query))
            return HttpResponse::text(400, "unknown target or state\n");
        return htmlPage(200, SingleSignOnPageModule::page(m_query, QString(), QString()));
    }

private:
    QString m_query;
};

// Takes the posted form: write() gathers the body, then finish() or finishLater() reads it. Both
// start with refusal() and end in answer(), so they build their replies the same way.
class FormExchange : public HttpExchange {
public:
    FormExchange(ServiceCore& core, SignInBrake& brake, QString query)
        : m_core(core)
        , m_brake(brake)
        , m_query(std::move(query)) {}
    qint64 maxBodySize() const override { return SingleSignOnPageModule::kMaxFormBytes; }
    bool write(QByteArrayView chunk) override
    {
        m_body.append(chunk.data(), chunk.size());
        return true;
    }
    HttpResponse finish() override
    {
        QString email;
        QString password;
        if (std::optional<HttpResponse> early = refusal(&email, &password))
            return *early;
        return answer(email, m_core.accounts().verify(email, password));
    }

    // The same with the password hashed off the thread answering requests.
    void finishLater(std::function<void(const HttpResponse&)> respond) override
    {
        QString email;
        QString password;
        if (std::optional<HttpResponse> early = refusal(&email, &password))
            return respond(*early);
        ServiceCore* core = &m_core;
        SignInBrake* brake = &m_brake;
        // The exchange may be destroyed while the try waits, so the callbacks hold core and brake
        // by pointer and touch `this` only after finding `alive` unexpired.
        std::weak_ptr<char> alive = m_alive;
        // A slowed try waits before its password is looked at.
        const int wait = brake->checking(email, nullptr);
        QTimer::singleShot(wait, brake, [this, core, brake, alive, email, password, respond = std::move(respond)]() mutable {
            // The client left during the wait: the password was not looked at, so the try is
            // closed without counting as a failure or a success.
            if (alive.expired()) {
                brake->settled(email, nullptr);
                return;
            }
            core->accounts().verifyLater(email, password, [this, brake, alive, email, respond = std::move(respond)](std::optional<Account> account) {
                // Closes the checking() above before anything else, so both paths below do it
                // exactly once and the outcome is recorded in its place.
                brake->settled(email, nullptr);
                // A wrong password counts even when no one is left to hear it; a right one clears
                // nothing then.
                if (alive.expired()) {
                    if (!account)
                        brake->failed(email, nullptr);
                    return;
                }
                respond(answer(email, account));
            });
        });
    }

private:
    // The answer when the password need not be looked at.
    std::optional<HttpResponse> refusal(QString* email, QString* password) const
    {
        if (!targetIsOurs(m_query))
            return HttpResponse::text(400, "unknown target or state\n");
        const QUrlQuery form(QString::fromUtf8(m_body));
        *email = formValue(form, QStringLiteral("email"));
        *password = formValue(form, QStringLiteral("password"));
        return std::nullopt;
    }

    // Tells the brake how the password check ended and picks the page to show. A wrong password or
    // a disabled account is answered with status 200, as the form comes back with the e-mail kept
    // and the error above it.
    HttpResponse answer(const QString& email, const std::optional<Account>& account)
    {
        SignInBrake& brake = m_brake;
        if (!account) {
            brake.failed(email, nullptr);
            return htmlPage(200, SingleSignOnPageModule::page(m_query, email, ServiceError::message(ServiceError::kUnauthorized)));
        }
        // The password was right, so the account's failures go even if it turns out to be
        // disabled.
        brake.succeeded(email);
        if (account->disabled)
            return htmlPage(200, SingleSignOnPageModule::page(m_query, email, ServiceError::disabledAccount()));
        const QString token = m_core.tokens().issueSingleSignOn(account->id, SingleSignOnPageModule::kTokenLifetimeMs);
        if (token.isEmpty())
            return htmlPage(500, SingleSignOnPageModule::page(m_query, email, ServiceError::message(ServiceError::kServiceError)));
        // QUrlQuery expects values that are percent-encoded already: an id "a%26" added as it is
        // would be read back as "a&".
        QUrlQuery back;
        back.addQueryItem(QStringLiteral("c_user"), QString::fromLatin1(QUrl::toPercentEncoding(account->id)));
        back.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
        QString state;
        // refusal() has accepted this state already, so the result is not looked at; empty means
        // the request carried none.
        stateIsUsable(m_query, &state);
        if (!state.isEmpty())
            back.addQueryItem(QStringLiteral("state"), state);
        const QString target = QLatin1String(SingleSignOnPageModule::kReturnTarget) + u'?' + back.query(QUrl::FullyEncoded);
        ServiceLog::write(QStringLiteral("single sign-on page: token issued"));
        // The page itself moves on: embedded browsers hand a page-made move to
        // their host, where a plain HTTP redirect to another scheme may just stop.
        HttpResponse r = htmlPage(200, SingleSignOnPageModule::returnPage(target));
        return r;
    }

    ServiceCore& m_core;
    SignInBrake& m_brake;
    QString m_query;
    QByteArray m_body;
    // Gone with the exchange: a late password check then answers no one.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

// Claims GET and POST of exactly /ssologin and picks the exchange by method; the query string
// comes separately in head.query and does not affect the match.
class PageRoute : public HttpRoute {
public:
    PageRoute(ServiceCore& core, SignInBrake& brake)
        : m_core(core)
        , m_brake(brake) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return (head.method == "GET" || head.method == "POST") && head.path == QLatin1String("/ssologin");
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        if (head.method == "POST")
            return std::make_unique<FormExchange>(m_core, m_brake, head.query);
        return std::make_unique<PageExchange>(head.query);
    }

private:
    ServiceCore& m_core;
    SignInBrake& m_brake;
};

}  // namespace

void SingleSignOnPageModule::install(ServiceCore& core, ServiceDispatcher&, HttpRoutes& routes)
{
    routes.add(std::make_unique<PageRoute>(core, m_brake));
}

// Builds a page with a link to `target` and a script that clicks it. Escaping the '&' between
// query items does not change the target, since the browser undoes it when reading the attribute.
QString SingleSignOnPageModule::returnPage(const QString& target)
{
    // `target` is our scheme with a percent-encoded query: no quote or angle bracket survives in it.
    const QString escaped = target.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Single Sign On</title></head><body>\n"
                          "<p><a id=\"return\" href=\"")
        + escaped + QStringLiteral("\">Continue</a></p>\n"
                                   "<script>document.getElementById('return').click();</script>\n</body></html>\n");
}

// Builds the form, blank on a first visit or with the last e-mail and an error after a failed try.
// The action carries the query along, so the POST arrives with the same target and state.
QString SingleSignOnPageModule::page(const QString& query, const QString& email, const QString& error)
{
    // Only the checked query goes back into the form's action; everything else is escaped text.
    const QString action = QStringLiteral("/ssologin?") + QUrlQuery(query).query(QUrl::FullyEncoded);
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Single Sign On</title>"
        "<style>body{font-family:sans-serif;margin:32px;}input{display:block;width:100%;margin:6px 0 12px;}"
        "#error{color:#b00020;}</style></head><body>\n"
        "<h1>Single Sign On</h1>\n");
    if (!error.isEmpty())
        html += QStringLiteral("<p id=\"error\">") + error.toHtmlEscaped() + QStringLiteral("</p>\n");
    html += QStringLiteral("<form id=\"sso\" method=\"post\" action=\"") + action.toHtmlEscaped() + QStringLiteral("\">\n");
    html += QStringLiteral("<label>Email Address<input id=\"email\" name=\"email\" type=\"email\" value=\"") + email.toHtmlEscaped()
        + QStringLiteral("\"></label>\n");
    // The password is not filled in again after a failure. The field names must match the keys
    // refusal() reads.
    html += QStringLiteral("<label>Password<input id=\"password\" name=\"password\" type=\"password\"></label>\n"
                           "<button id=\"login\" type=\"submit\">Log In</button>\n</form></body></html>\n");
    return html;
}
