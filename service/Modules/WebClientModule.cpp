/*
 * Serves the web client's fixed set of files and carries a signed-in session over to its pages in
 * two steps. The web.token operation trades a channel's session for a web token; GET
 * /service/session takes that token from the cookie and answers with a ticket; web.session spends
 * the ticket on the page's own connection. The route and web.session both ask the token store
 * again whether the session lives and belongs to the same user, so ending a session cuts off what
 * was issued from it. Routes and operations share the token and ticket tables through shared
 * pointers, so both sides must be given the same objects.
 */
#include "service/Modules/WebClientModule.h"

#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Http/ImmediateExchange.h"
#include "service/Modules/SessionModule.h"
#include "service/Modules/WebSessionTickets.h"
#include "service/Modules/WebTokens.h"
#include "service/Stores/AccountStore.h"
#include "service/Stores/TokenStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Wire/ServiceError.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
struct WebFile {
    // A name under :/service-web/, except archive.bin, whose bytes are made in code. For an
    // attachment it is also the file name offered to the browser, so private.txt downloads as
    // notes.txt.
    const char* resource;
    QByteArray type;
    bool attachment = false;
    // Served only with the cookie the client page got (as a session would be).
    bool needsPageCookie = false;
};

// The page's cookie of this run: set with the client page, HttpOnly.
const QByteArray& pageCookie()
{
    // Made once per process: after a restart the cookies already handed out no longer match, and
    // an HTML page must be fetched again to get the new one.
    static const QByteArray value = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    return value;
}

// The value of the request's cookie `name`; empty when it has none.
QByteArray cookieValue(const HttpRequestHead& head, const QByteArray& name)
{
    // A header such as "a=1; ravelo_page=ff" splits at the semicolons, and trimming removes the
    // space after each. Comparing with the '=' included keeps a longer name like "ravelo_page2"
    // from matching; the first match wins.
    for (const QByteArray& part : head.header("cookie").split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    }
    return {};
}

bool hasPageCookie(const HttpRequestHead& head)
{
    // A request without the cookie compares as empty, which cannot equal the page's value: a
    // number written in hex has at least one digit.
    return cookieValue(head, "ravelo_page") == pageCookie();
}

// Lookup is by the whole request path, so nothing from the request ever becomes part of a resource
// name. A new file needs an entry here as well as in the resources.
const QHash<QString, WebFile>& webFiles()
{
    static const QHash<QString, WebFile> files = {
        {QStringLiteral("/service/"), {"index.html", "text/html; charset=utf-8"}},
        {QStringLiteral("/service/index.html"), {"index.html", "text/html; charset=utf-8"}},
        {QStringLiteral("/service/app.js"), {"app.js", "text/javascript; charset=utf-8"}},
        {QStringLiteral("/service/wire.js"), {"wire.js", "text/javascript; charset=utf-8"}},
        {QStringLiteral("/service/views.js"), {"views.js", "text/javascript; charset=utf-8"}},
        {QStringLiteral("/service/app.css"), {"app.css", "text/css; charset=utf-8"}},
        {QStringLiteral("/service/popup.html"), {"popup.html", "text/html; charset=utf-8"}},
        {QStringLiteral("/service/popup.js"), {"popup.js", "text/javascript; charset=utf-8"}},
        {QStringLiteral("/service/files/notes.txt"), {"notes.txt", "text/plain; charset=utf-8", true}},
        {QStringLiteral("/service/files/archive.bin"), {"archive.bin", "application/octet-stream", true}},
        {QStringLiteral("/service/files/private.txt"), {"notes.txt", "text/plain; charset=utf-8", true, true}},
    };
    return files;
}

// An attachment of some megabytes that arrives in many pieces; the same
// bytes on every run, made rather than kept in the resources.
const QByteArray& archiveBytes()
{
    static const QByteArray bytes = [] {
        // 3 MiB plus 4096 plus 7 is 3149831 bytes, an odd length that is no multiple of a usual
        // buffer size, so the last piece is a short one. The loop below fills every byte left
        // uninitialized here.
        QByteArray b(3 * 1024 * 1024 + 4096 + 7, Qt::Uninitialized);
        // The fixed seed is what makes the bytes repeat from run to run; changing it, or the way
        // the bytes are drawn, changes the file.
        QRandomGenerator generator(20261218);
        for (char& c : b)
            c = char(generator.bounded(256));
        return b;
    }();
    return bytes;
}

// Only the service's own files run in its pages; what users wrote is never
// markup, and nothing of the page may be framed or sent elsewhere.
QByteArray contentPolicy(const HttpRequestHead& head)
{
    // The host comes from the request and ends up inside a response header, so only letters,
    // digits, dots, hyphens and a port get through. A space or semicolon could otherwise add
    // sources or directives to the policy.
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?$"));
    const QByteArray host = head.header("host");
    const QByteArray socket = hostPattern.match(QString::fromLatin1(host)).hasMatch() ? " ws://" + host : QByteArray();
    return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; media-src 'self'; "
           "connect-src 'self'"
        + socket + "; form-action 'self'; base-uri 'none'; object-src 'none'; frame-ancestors 'none'";
}

// Answers one request for a listed file. The policy is passed in ready made because it depends on
// the request's host, and finish() is given no request.
class FileAnswer : public HttpExchange {
public:
    FileAnswer(const WebFile& file, QByteArray policy)
        : m_file(file)
        , m_policy(std::move(policy)) {}
    HttpResponse finish() override
    {
        QByteArray body;
        if (qstrcmp(m_file.resource, "archive.bin") == 0) {
            body = archiveBytes();
        } else {
            // The path starts with ":/", so the file is read from the resources built into the
            // program, not from disk.
            QFile source(QStringLiteral(":/service-web/") + QLatin1String(m_file.resource));
            if (!source.open(QIODevice::ReadOnly))
                return HttpResponse::text(404, "not found\n");
            body = source.readAll();
        }
        HttpResponse response = HttpResponse::text(200, body, m_file.type);
        response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
        // Keeps the browser to the declared type, so a text attachment is not reinterpreted as
        // markup or script.
        response.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
        if (m_file.attachment)
            response.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                              "attachment; filename=\"" + QByteArray(m_file.resource) + '"'));
        // The type decides, not the path: both index paths and popup.html get the policy and the
        // cookie, while scripts and styles do not.
        if (m_file.type.startsWith("text/html")) {
            response.headers.append(qMakePair(QByteArray("Content-Security-Policy"), m_policy));
            response.headers.append(qMakePair(QByteArray("Referrer-Policy"), QByteArray("no-referrer")));
        }
        if (m_file.type.startsWith("text/html"))
            response.headers.append(qMakePair(QByteArray("Set-Cookie"),
                                              "ravelo_page=" + pageCookie() + "; Path=/service; HttpOnly"));
        return response;
    }

private:
    WebFile m_file;
    QByteArray m_policy;
};

class WebClientRoute : public HttpRoute {
public:
    bool matches(const HttpRequestHead& head) const override
    {
        return (head.method == "GET" || head.method == "HEAD") && webFiles().contains(head.path);
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        const WebFile file = webFiles().value(head.path);
        // private.txt is the one entry that asks for this. The cookie is set only by an HTML
        // answer, so a client that goes straight to the file gets 401.
        if (file.needsPageCookie && !hasPageCookie(head))
            return std::make_unique<ImmediateExchange>(HttpResponse::text(401, "the page's session is missing\n"));
        return std::make_unique<FileAnswer>(file, contentPolicy(head));
    }
};
// GET /service/session: a ticket to the session of the profile's cookie, for
// the page's own connection; 401 without a live one. Never to a page elsewhere.
class SessionRoute : public HttpRoute {
public:
    SessionRoute(ServiceCore& core, std::shared_ptr<WebSessionTickets> tickets, std::shared_ptr<WebTokens> webTokens)
        : m_core(core)
        , m_tickets(std::move(tickets))
        , m_webTokens(std::move(webTokens)) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "GET" && head.path == QLatin1String("/service/session");
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        return std::make_unique<ImmediateExchange>(answer(head));
    }

private:
    HttpResponse answer(const HttpRequestHead& head)
    {
        // Browsers set this header themselves and page scripts cannot change it. A client that
        // sends none is let through to the cookie check; "same-site", "cross-site" and "none" are
        // all refused.
        const QByteArray site = head.header("sec-fetch-site");
        if (!site.isEmpty() && site != "same-origin")
            return finished(HttpResponse::text(403, "not for other pages\n"));
        // The cookie holds a web token, never the session itself.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString webToken = QString::fromLatin1(cookieValue(head, WebClientModule::kSessionCookie));
        // Longer cookie values are turned away before the lookup. The find also rejects expired
        // tokens, so held is set only for a token still in time.
        const std::optional<WebTokens::Held> held = webToken.size() <= 256 ? m_webTokens->find(webToken, now) : std::nullopt;
        // The web token can outlive its session, so the session is looked up again. No user, or a
        // different one than the token was issued for, gives the same 401 as no cookie at all.
        const std::optional<QString> user = held ? m_core.tokens().sessionUser(held->sessionToken) : std::nullopt;
        if (!user || *user != held->userId)
            return finished(HttpResponse::json(401, R"({"code":401})"));
        QJsonObject body;
        body.insert(QLatin1String("ticket"), m_tickets->issue(*user, held->sessionToken, now));
        return finished(HttpResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }
    // Both headers go on refusals too. The answer must not be cached, because a ticket works once
    // and a stored copy would already be spent.
    static HttpResponse finished(HttpResponse response)
    {
        response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
        response.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
        return response;
    }

    ServiceCore& m_core;
    std::shared_ptr<WebSessionTickets> m_tickets;
    std::shared_ptr<WebTokens> m_webTokens;
};

// The page's connection signs in to the session its ticket was given for:
// the same session, which ends with it.
void signInWithTicket(const OpCall& call, WebSessionTickets& tickets)
{
    // A connection takes one session only; checking first means a refused call does not use up its
    // ticket.
    if (call.session()->isSignedIn())
        return call.fail(ServiceError::kInvalid);
    const auto ticket = call.requireString("ticket", 128);
    if (!ticket)
        return;
    // Taking removes the ticket whatever follows, so a page that fails one of the next checks has
    // to fetch a new one.
    const std::optional<WebSessionTickets::Held> held = tickets.take(*ticket, QDateTime::currentMSecsSinceEpoch());
    // The session may have ended between the ticket's issue and its use. Owner and account are
    // resolved step by step, and a miss at any of them leaves account empty and ends in the one
    // kUnauthorized answer.
    const std::optional<QString> owner = held ? call.core().tokens().sessionUser(held->token) : std::nullopt;
    const std::optional<Account> account = owner && *owner == held->userId ? call.core().accounts().byId(*owner) : std::nullopt;
    if (!account)
        return call.fail(ServiceError::kUnauthorized);
    SessionModule::admit(call, *account, QStringLiteral("resumed_web"), held->token);
    // Admission may not have signed the session in, so this is checked again before marking it.
    // The mark is what webToken() looks at to refuse a page's channel.
    if (call.session() && call.session()->isSignedIn())
        call.session()->setWebPage();
}

// The desktop application's token for its web windows: a new one each time,
// for the channel's session. Not for a page's own channel, whose scripts
// must not hold what reaches the session from elsewhere.
void webToken(const OpCall& call, WebTokens& tokens)
{
    ClientSession* session = call.session();
    if (session->isWebPage())
        return call.fail(ServiceError::kForbidden);
    QJsonObject result;
    // Issuing ends the token this session held before, so a window still using the older cookie
    // gets 401 at its next GET /service/session.
    result.insert(QLatin1String("token"), tokens.issue(session->userId(), session->token(), QDateTime::currentMSecsSinceEpoch()));
    result.insert(QLatin1String("expires_in_ms"), double(WebTokens::kLifetimeMs));
    call.answer(result);
}
}  // namespace

// The tables are created here because the header only forward declares their types, and
// make_shared needs them complete.
WebClientModule::WebClientModule()
    : m_tickets(std::make_shared<WebSessionTickets>())
    , m_webTokens(std::make_shared<WebTokens>())
{
}

WebClientModule::~WebClientModule() = default;

void WebClientModule::install(ServiceCore& core, ServiceDispatcher& dispatcher, HttpRoutes& routes)
{
    routes.add(std::make_unique<WebClientRoute>());
    routes.add(std::make_unique<SessionRoute>(core, m_tickets, m_webTokens));
    // The handlers hold their own shared pointers rather than the module's this, so the tables
    // live as long as the handlers do.
    std::shared_ptr<WebSessionTickets> tickets = m_tickets;
    dispatcher.add(QStringLiteral("web.session"), ServiceDispatcher::Access::Anyone,
                   [tickets](const OpCall& call) { signInWithTicket(call, *tickets); });
    std::shared_ptr<WebTokens> webTokens = m_webTokens;
    dispatcher.add(QStringLiteral("web.token"), ServiceDispatcher::Access::SignedIn,
                   [webTokens](const OpCall& call) { webToken(call, *webTokens); });
    // The client's other operations and its content links register through the same dispatcher and
    // routes.
    m_ops.install(core, dispatcher, routes);
}
