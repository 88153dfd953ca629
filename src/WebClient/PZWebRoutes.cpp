/*
 * Fills fixed route patterns with the base URL and encoded arguments, and reads such addresses
 * back for the log and for the binder they show. The route sits behind the "#", so its "?" belongs
 * to the fragment and is not the query of the URL. Both readers therefore cut at "?" themselves. A
 * change to a pattern has to be matched in logForm() and boardIdOf(), which look for the same
 * route names.
 */
#include "WebClient/PZWebRoutes.h"

#include "Helpers/Categories/StringExtension.h"
#include "Platform/StringFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

using StringExtension::urlEncode;
using StringFormat::fill;

PZWebRoutes::PZWebRoutes(QString baseURL)
    : m_baseURL(std::move(baseURL))
{
}

QString PZWebRoutes::openBoard(const QString& boardId) const
{
    return fill(QStringLiteral("%@/service/#/timeline/%@?type=agent"), m_baseURL, urlEncode(boardId));
}

QString PZWebRoutes::openTimeline() const
{
    return fill(QStringLiteral("%@/service/#/timeline?header=1&type=agent"), m_baseURL);
}

QString PZWebRoutes::openMeetModule() const
{
    return fill(QStringLiteral("%@/service/#/api.calendar?header=1&type=agent"), m_baseURL);
}

QString PZWebRoutes::startChatWithEmail(const QString& email) const
{
    return fill(QStringLiteral("%@/service/#/api.startChat?email=%@&header=1&view=timeline&type=agent"), m_baseURL,
                urlEncode(email));
}

QString PZWebRoutes::openToDoWithBoardId(const QString& boardId, qint64 todoSequence) const
{
    return fill(QStringLiteral("%@/service/#/timeline/%@?tab=tab_todo&seq=%ld&type=agent"), m_baseURL, urlEncode(boardId),
                todoSequence);
}

QString PZWebRoutes::openPageWithBoardId(const QString& boardId, qint64 pageSequence) const
{
    // The page number is a path segment of its own, which boardIdOf() accepts and leaves out.
    return fill(QStringLiteral("%@/service/#/timeline/%@/%ld?type=agent"), m_baseURL, urlEncode(boardId), pageSequence);
}

QString PZWebRoutes::openFeedWithBoardId(const QString& boardId, qint64) const
{
    return openBoard(boardId);
}

QString PZWebRoutes::openTeamWithTeamId(const QString& teamId) const
{
    return fill(QStringLiteral("%@/service/#/api.team/%@?header=1&type=agent"), m_baseURL, urlEncode(teamId));
}

QString PZWebRoutes::startMeetWithEmail(const QString& email) const
{
    return fill(QStringLiteral("%@/service/#/api.startMeet?email=%@&header=1&type=agent"), m_baseURL, urlEncode(email));
}

QString PZWebRoutes::startMeet() const
{
    return fill(QStringLiteral("%@/service/#/api.startMeet?header=1&type=agent"), m_baseURL);
}

QString PZWebRoutes::joinMeet(const QString& sessionKey) const
{
    return fill(QStringLiteral("%@/service/#/api.joinMeet/%@?header=1&type=agent"), m_baseURL, urlEncode(sessionKey));
}

QString PZWebRoutes::endMeet(const QString& sessionKey) const
{
    // The key comes from the page: encoded, it cannot add a path or a query.
    return fill(QStringLiteral("%@/service/#api.endMeet/%@"), m_baseURL, urlEncode(sessionKey));
}

QString PZWebRoutes::leaveMeet(const QString& sessionKey) const
{
    return fill(QStringLiteral("%@/service/#api.leaveMeet/%@"), m_baseURL, urlEncode(sessionKey));
}

QString PZWebRoutes::logForm(const QString& url)
{
    // Drops an e-mail address too, since the routes carry it behind the "?".
    QString out = url.section(u'?', 0, 0);
    static const QStringList keyed = {QStringLiteral("api.joinMeet/"), QStringLiteral("api.endMeet/"),
                                      QStringLiteral("api.leaveMeet/")};
    // Session keys stand in the path, so the cut above leaves them in:
    // ".../#/api.joinMeet/123?header=1" becomes ".../#/api.joinMeet/..." here. A new route with a
    // key in its path needs its marker in this list.
    for (const QString& marker : keyed) {
        const qsizetype at = out.indexOf(marker);
        if (at >= 0)
            return out.left(at + marker.size()) + QStringLiteral("...");
    }
    return out;
}

QString PZWebRoutes::boardIdOf(const QUrl& url)
{
    if (!url.path().startsWith(QLatin1String("/service")))
        return QString();
    // Matched while still encoded, so that a "%2F" inside an id does not split it into two
    // segments; decoding follows the match.
    const QString route = url.fragment(QUrl::FullyEncoded).section(QLatin1Char('?'), 0, 0);
    // "/timeline/X" and "/timeline/X/12" both give X. "/timeline" alone or "/timeline/X/abc" does
    // not match and gives an empty string.
    static const QRegularExpression board(QStringLiteral("^/timeline/([^/]+)(?:/\\d+)?$"));
    const QRegularExpressionMatch match = board.match(route);
    return match.hasMatch() ? QUrl::fromPercentEncoding(match.captured(1).toUtf8()) : QString();
}
