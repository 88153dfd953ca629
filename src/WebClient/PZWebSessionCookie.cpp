/*
 * Keeps one cookie store in step with the application's session. apply() asks the source for the
 * session, turns it into a cookie through cookieOf(), compares that with what it last put in, and
 * deletes or sets only on a difference. The variables below are its record of the store and must
 * change together with it. Without a source the session counts as signed out.
 */
#include "WebClient/PZWebSessionCookie.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "WebClient/PZWebEngineProfile.h"

#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {
std::function<PZWebSession()> g_source;
// The store the session was last put into, and what it holds of it.
QPointer<QWebEngineCookieStore> g_store;
std::optional<QNetworkCookie> g_held;
QUrl g_heldOrigin;
}  // namespace

void PZWebSessionCookie::setSource(std::function<PZWebSession()> source)
{
    g_source = std::move(source);
}

std::optional<QNetworkCookie> PZWebSessionCookie::cookieOf(const PZWebSession& session)
{
    if (session.isEmpty() || !session.origin.isValid() || session.origin.host().isEmpty()
        || (session.origin.scheme() != QLatin1String("http") && session.origin.scheme() != QLatin1String("https")))
        return std::nullopt;
    // Parsed as Set-Cookie lines: two cookies on two lines give a size of 2 and are refused, not
    // cut down to the first.
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(session.cookie);
    if (parsed.size() != 1 || parsed.first().name().isEmpty() || parsed.first().value().isEmpty())
        return std::nullopt;
    QNetworkCookie cookie = parsed.first();
    cookie.setHttpOnly(true);
    cookie.setExpirationDate({});
    cookie.setDomain({});
    if (cookie.path().isEmpty())
        cookie.setPath(QStringLiteral("/"));
    return cookie;
}

void PZWebSessionCookie::apply(QWebEngineCookieStore* store)
{
    if (!store)
        return;
    // A new profile's store holds nothing yet, so the record of the old one is dropped and the
    // cookie is set below.
    if (g_store != store) {
        g_store = store;
        g_held.reset();
        g_heldOrigin.clear();
    }
    const PZWebSession session = g_source ? g_source() : PZWebSession{};
    const std::optional<QNetworkCookie> cookie = cookieOf(session);
    // The old cookie goes first, under its own origin: one with another name, path or host would
    // not be overwritten and would stay beside the new one.
    if (g_held && (!cookie || !(*cookie == *g_held) || session.origin != g_heldOrigin)) {
        // The engine deletes what it would send to the address given: the cookie's own path.
        QUrl where = g_heldOrigin;
        where.setPath(g_held->path());
        store->deleteCookie(*g_held, where);
        g_held.reset();
        g_heldOrigin.clear();
    }
    // A cookie still held here is unchanged, so repeated calls write nothing.
    if (cookie && !g_held) {
        store->setCookie(*cookie, session.origin);
        g_held = cookie;
        g_heldOrigin = session.origin;
    }
    PZ_LOG("the web profile %@ the application's session", cookie ? QStringLiteral("holds") : QStringLiteral("holds none of"));
}

void PZWebSessionCookie::update()
{
    if (PZWebEngineProfile::isLoaded())
        apply(PZWebEngineProfile::shared()->cookieStore());
}
