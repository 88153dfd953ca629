/*
 * Answers the web client's board and meet operations and serves the stored bytes that board
 * answers link to. board() issues the links while it builds its answer, and ContentRoute later
 * looks their tickets up, so both must share one WebContentLinks. The meet operations keep no
 * state here: they act through BoardActions, and those that name an existing meet go through
 * openMeet() first. Starting and entering both end in enterMeet(), so the page gets the same
 * result from either.
 */
#include "service/Modules/WebClientOpsModule.h"

#include "service/Core/ServiceCore.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Http/ImmediateExchange.h"
#include "service/Core/BoardActions.h"
#include "service/Core/BoardJson.h"
#include "service/Modules/WebContentLinks.h"
#include "service/Stores/AccountStore.h"
#include "service/Stores/ContentStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Core/OpCall.h"
#include "service/Wire/ServiceError.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {
// A range asked for is served at most this long; the client asks again for the rest.
constexpr qint64 kMaxRangePiece = 16 * 1024 * 1024;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString user(const OpCall& call)
{
    return call.session()->userId();
}

// Pages with their links, for one answer.
QJsonObject pageWithLinks(const PageRow& row, WebContentLinks& links, const ContentStore& content)
{
    QJsonObject o = BoardJson::page(row);
    // The original name is preferred because its extension decides the content type of the link
    // and it becomes the download name.
    const QString fileName = row.originalName.isEmpty() ? row.name : row.originalName;
    // A link is made only when the store has a path for the reference, so the client can take a
    // missing "link" to mean there are no bytes to show.
    if (!row.fileRef.isEmpty() && !content.pathOf(row.fileRef).isEmpty()) {
        // Two tickets for the same bytes: one to show in place, one that downloads. Each call
        // makes new ones, so links differ between two answers for the same board.
        o.insert(QLatin1String("link"), links.issue(row.fileRef, fileName, false, nowMs()));
        o.insert(QLatin1String("download_link"), links.issue(row.fileRef, fileName, true, nowMs()));
    }
    // The fixed name is there for its extension, which has the thumbnail served as image/png.
    if (!row.thumbnailRef.isEmpty() && !content.pathOf(row.thumbnailRef).isEmpty())
        o.insert(QLatin1String("thumbnail_link"), links.issue(row.thumbnailRef, QStringLiteral("thumbnail.png"), false, nowMs()));
    return o;
}

void board(const OpCall& call, WebContentLinks& links)
{
    const auto boardId = call.requireString("board_id", 64);
    if (!boardId)
        return;
    BoardActions& a = call.core().boards();
    // Looked up for the caller, so a board that is not listed for them gets the same kNotFound as
    // one that does not exist. The links issued below rest on this check.
    const std::optional<BoardRow> row = a.listedBoardOf(*boardId, user(call));
    if (!row)
        return call.fail(ServiceError::kNotFound);
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray pages;
    for (const PageRow& p : a.pages().list(*boardId))
        pages.append(pageWithLinks(p, links, call.core().content()));
    QJsonArray feeds;
    for (const FeedRow& f : a.feeds().list(*boardId))
        feeds.append(json.feed(f));
    QJsonArray todos;
    for (const TodoRow& t : a.todos().list(*boardId))
        todos.append(BoardJson::todo(t));
    QJsonObject result;
    result.insert(QLatin1String("board"), json.board(*row));
    result.insert(QLatin1String("pages"), pages);
    result.insert(QLatin1String("feeds"), feeds);
    result.insert(QLatin1String("todos"), todos);
    call.answer(result);
}

// The meet of the call's `session_key` when the caller is one of its members
// and it is not over; answers 400 or 404 otherwise.
std::optional<BoardRow> openMeet(const OpCall& call)
{
    const auto key = call.requireString("session_key", 64);
    if (!key)
        return std::nullopt;
    // When this returns empty the call has been answered already; callers must return without
    // answering again.
    std::optional<BoardRow> row = call.core().boards().openMeetOf(*key, user(call));
    if (!row)
        call.fail(ServiceError::kNotFound);
    return row;
}

// The state a meet page starts from. The roster holds those present now, not all members, so it
// has to be built after the caller has entered.
QJsonObject meetResult(BoardActions& a, const BoardRow& row, const QString& userId)
{
    QJsonArray roster;
    for (const RosterRow& r : a.roster().present(row.id))
        roster.append(a.rosterJson(r));
    QJsonObject o;
    o.insert(QLatin1String("board_id"), row.id);
    o.insert(QLatin1String("session_key"), row.sessionKey);
    o.insert(QLatin1String("name"), row.name);
    o.insert(QLatin1String("is_host"), row.ownerId == userId);
    o.insert(QLatin1String("roster"), roster);
    return o;
}

// Enters once: a member already in the meet (from this page or any other device) is not entered again.
void enterMeet(const OpCall& call, const BoardRow& row)
{
    BoardActions& a = call.core().boards();
    // Presence is asked for by user, not by device, so reloading the page does not add a second
    // entry to the roster.
    if (a.roster().presentOf(row.id, user(call)).isEmpty()) {
        const BoardActions::RosterEntry entry = a.rosterEnter(row.sessionKey, user(call), QStringLiteral("web"));
        if (entry.code != 0)
            return call.fail(entry.code);
    }
    // The row is read again by id, as entering may have changed it since the caller looked it up.
    call.answer(meetResult(a, *a.boards().byId(row.id), user(call)));
}

// Started by the caller, with the person of `email` (optional) asked in.
void meetStart(const OpCall& call)
{
    const auto email = call.optionalString("email", 320);
    if (!email)
        return;
    // Stays empty when no email was given; the meet then starts with the caller alone.
    QStringList members;
    if (!email->isEmpty()) {
        const std::optional<Account> other = call.core().accounts().byEmail(*email);
        if (!other)
            return call.fail(ServiceError::kNotFound);
        // Giving one's own address is not an error; it just adds nobody, as the caller is already
        // passed as the one who starts the meet.
        if (other->id != user(call))
            members.append(other->id);
    }
    BoardActions& a = call.core().boards();
    const std::optional<Account> me = call.core().accounts().byId(user(call));
    // A first name "Sam" gives "Sam's Meet"; without an account or a first name it is plain
    // "Meet".
    const QString name = me && !me->firstName.isEmpty() ? me->firstName + QStringLiteral("'s Meet") : QStringLiteral("Meet");
    const std::optional<BoardRow> row = a.startMeet(user(call), name, members);
    if (!row)
        return call.fail(ServiceError::kServiceError);
    enterMeet(call, *row);
}

void meetEnter(const OpCall& call)
{
    if (const std::optional<BoardRow> row = openMeet(call))
        enterMeet(call, *row);
}

void meetLeave(const OpCall& call)
{
    const std::optional<BoardRow> row = openMeet(call);
    if (!row)
        return;
    // The user leaves the meet, from whatever device they were in it.
    if (call.core().boards().rosterLeaveUser(row->sessionKey, user(call), QString()).isEmpty())
        return call.fail(ServiceError::kInvalid);
    call.answer();
}

void meetEnd(const OpCall& call)
{
    const std::optional<BoardRow> row = openMeet(call);
    if (!row)
        return;
    // Members can leave, but only the owner ends the meet for everyone; is_host in meetResult()
    // uses the same comparison.
    if (row->ownerId != user(call))
        return call.fail(ServiceError::kForbidden);
    const int code = call.core().boards().endMeet(row->id);
    if (code != 0)
        return call.fail(code);
    call.answer();
}

QPair<QByteArray, QByteArray> header(const QByteArray& name, const QByteArray& value)
{
    return qMakePair(name, value);
}

HttpResponse plain(int status)
{
    return HttpResponse::text(status, HttpResponse::reason(status) + '\n');
}

// "bytes=a-b" or "bytes=a-": the first and last byte, or nothing for anything else.
std::optional<std::pair<qint64, qint64>> parseRange(const QByteArray& header, qint64 size)
{
    // At most 15 digits always fit a qint64, so the conversions below cannot overflow. Suffix
    // ranges ("bytes=-500") and lists of ranges do not match; the caller then sends the whole
    // file.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d{1,15})-(\\d{0,15})$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 first = m.captured(1).toLongLong();
    qint64 last = m.captured(2).isEmpty() ? size - 1 : m.captured(2).toLongLong();
    // The pair (-1, -1) marks a range that cannot be served, as distinct from nothing for a header
    // to ignore. With size 1000, "bytes=1000-" ends here, and for an empty file so does any range
    // that matches.
    if (first >= size || last < first)
        return std::make_pair(qint64(-1), qint64(-1));
    // Both ends are inclusive, hence the two -1. With size 1000, "bytes=200-5000" becomes 200 to
    // 999; for a 40 MiB file "bytes=0-" becomes 0 to 16777215, exactly 16 MiB.
    last = qMin(qMin(last, size - 1), first + kMaxRangePiece - 1);
    return std::make_pair(first, last);
}

// Serves a stored file by the ticket in its path. No sign-in is asked for: the ticket stands for
// the access board() checked when it issued the link.
class ContentRoute : public HttpRoute {
public:
    ContentRoute(ServiceCore& core, std::shared_ptr<WebContentLinks> links)
        : m_core(core)
        , m_links(std::move(links)) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "GET" && head.path.startsWith(QLatin1String(WebContentLinks::kPrefix));
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        return std::make_unique<ImmediateExchange>(answer(head));
    }

private:
    HttpResponse answer(const HttpRequestHead& head)
    {
        // A script of a page elsewhere reads nothing of it.
        if (head.header("sec-fetch-site") == "cross-site")
            return plain(403);
        // Looking a link up does not use it up, so a player can come back with one range after
        // another until it expires.
        const std::optional<WebContentLinks::Link> link = m_links->find(head.path.mid(qstrlen(WebContentLinks::kPrefix)), nowMs());
        if (!link)
            return plain(404);
        // The file is looked up again because it can be gone since the link was issued. It is
        // shared so that the response can keep it open after this method returns.
        auto file = std::make_shared<QFile>(m_core.content().pathOf(link->sha256));
        if (file->fileName().isEmpty() || !file->open(QIODevice::ReadOnly))
            return plain(404);
        HttpResponse r;
        r.contentType = link->contentType;
        r.headers.append(header("X-Content-Type-Options", "nosniff"));
        r.headers.append(header("Accept-Ranges", "bytes"));
        r.headers.append(header("Cache-Control", "private, no-store"));
        // If the bytes are opened as a document of their own, it may load nothing and runs no
        // scripts.
        r.headers.append(header("Content-Security-Policy", "default-src 'none'; sandbox"));
        if (link->attachment) {
            // Percent encoding keeps quotes, line breaks and non-ASCII characters of a user's file
            // name out of the raw header: "My file.pdf" becomes "My%20file.pdf".
            const QByteArray encoded = QUrl::toPercentEncoding(link->fileName);
            r.headers.append(header("Content-Disposition", "attachment; filename*=UTF-8''" + encoded));
        }
        const qint64 size = file->size();
        const std::optional<std::pair<qint64, qint64>> range = head.hasHeader("range") ? parseRange(head.header("range"), size) : std::nullopt;
        if (range && range->first < 0) {
            HttpResponse refused = plain(416);
            // Tells the client the real size, so it can ask again with a range that exists.
            refused.headers.append(header("Content-Range", "bytes */" + QByteArray::number(size)));
            return refused;
        }
        if (range) {
            file->seek(range->first);
            auto piece = std::make_shared<QBuffer>();
            // The piece is copied to memory because a stream over the file itself would run on
            // past the range's last byte. kMaxRangePiece therefore also bounds the memory one such
            // answer takes.
            piece->setData(file->read(range->second - range->first + 1));
            piece->open(QIODevice::ReadOnly);
            r.status = 206;
            r.headers.append(header("Content-Range", "bytes " + QByteArray::number(range->first) + '-' + QByteArray::number(range->second) + '/' + QByteArray::number(size)));
            r.stream = piece;
        } else {
            // Without a usable range the open file is streamed with no size limit and without
            // being read into memory here.
            r.stream = file;
        }
        return r;
    }

    ServiceCore& m_core;
    std::shared_ptr<WebContentLinks> m_links;
};
}  // namespace

WebClientOpsModule::WebClientOpsModule()
    : m_links(std::make_shared<WebContentLinks>())
{
}

WebClientOpsModule::~WebClientOpsModule() = default;

void WebClientOpsModule::install(ServiceCore& core, ServiceDispatcher& d, HttpRoutes& routes)
{
    routes.add(std::make_unique<ContentRoute>(core, m_links));
    using A = ServiceDispatcher::Access;
    // The handler for web.board holds the table the route above reads; a separate one would make
    // every link answer 404.
    std::shared_ptr<WebContentLinks> links = m_links;
    d.add(QStringLiteral("web.board"), A::SignedIn, [links](const OpCall& call) { board(call, *links); });
    d.add(QStringLiteral("web.meetStart"), A::SignedIn, &meetStart);
    d.add(QStringLiteral("web.meetEnter"), A::SignedIn, &meetEnter);
    d.add(QStringLiteral("web.meetLeave"), A::SignedIn, &meetLeave);
    d.add(QStringLiteral("web.meetEnd"), A::SignedIn, &meetEnd);
}
