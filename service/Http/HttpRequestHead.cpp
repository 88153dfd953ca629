/*
 * Turns the raw bytes of a request head into method, path, query and headers, or refuses them with
 * a short reason. A caller first uses findEnd to see whether the head is whole, then parse, and
 * asks the result about body length or an upgrade. Header names are lowered once while parsing,
 * and the later lookups depend on that.
 */
#include "service/Http/HttpRequestHead.h"

#include <QUrl>

namespace {
std::optional<HttpRequestHead> refuse(QString* whyNot, const char* reason)
{
    if (whyNot)
        *whyNot = QString::fromLatin1(reason);
    return std::nullopt;
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool hasControlChars(QByteArrayView s)
{
    for (char c : s) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
        // control characters. Tab is let through; a carriage return left inside a line is not.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

bool listContains(QByteArrayView list, QByteArrayView word)
{
    // Matches whole entries, so "keep-alive, Upgrade" contains "upgrade" but "upgraded" does not.
    for (QByteArrayView part : list.toByteArray().split(','))
        if (part.trimmed().compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

QByteArray HttpRequestHead::header(QByteArrayView name) const
{
    // An exact comparison: a name passed with capitals never matches. An absent header and an
    // empty one look alike here; hasHeader tells them apart.
    for (const auto& h : headers)
        if (h.first == name)
            return h.second;
    return {};
}

bool HttpRequestHead::hasHeader(QByteArrayView name) const
{
    for (const auto& h : headers)
        if (h.first == name)
            return true;
    return false;
}

qint64 HttpRequestHead::contentLength() const
{
    int seen = 0;
    QByteArray value;
    for (const auto& h : headers)
        if (h.first == "content-length") {
            ++seen;
            value = h.second;
        }
    if (seen == 0)
        return -1;
    // Eighteen digits always fit a qint64, so the conversion below can't overflow. Repeats are
    // malformed even when their values agree.
    if (seen > 1 || value.isEmpty() || value.size() > 18)
        return -2;
    // Signs are refused as well, so no parsed length can be mistaken for the -1 and -2 results.
    for (char c : value)
        if (c < '0' || c > '9')
            return -2;
    return value.toLongLong();
}

bool HttpRequestHead::isWebSocketUpgrade() const
{
    return method == "GET" && listContains(header("connection"), "upgrade")
        && header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

qsizetype HttpRequestHead::findEnd(QByteArrayView bytes)
{
    const qsizetype at = bytes.indexOf(QByteArrayView("\r\n\r\n"));
    // For "GET / HTTP/1.1" and a blank line the match is at 14 and the result is 18.
    return at < 0 ? -1 : at + 4;
}

std::optional<HttpRequestHead> HttpRequestHead::parse(QByteArrayView bytes, QString* whyNot)
{
    const qsizetype end = findEnd(bytes);
    if (end < 0)
        return refuse(whyNot, "incomplete head");
    if (end > kMaxHeadSize)
        return refuse(whyNot, "head too large");
    // Drops the closing four bytes, so the split doesn't yield empty lines at the end.
    const QList<QByteArray> lines = bytes.first(end - 4).toByteArray().split('\n');
    HttpRequestHead head;
    bool first = true;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (hasControlChars(line))
            return refuse(whyNot, "control characters");
        if (first) {
            first = false;
            const QList<QByteArray> parts = line.split(' ');
            // Two spaces in a row make an empty fourth part, so they are refused too.
            if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
                return refuse(whyNot, "bad request line");
            if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
                return refuse(whyNot, "unsupported version");
            head.method = parts[0];
            head.version = parts[2];
            const QByteArray& target = parts[1];
            if (!target.startsWith('/'))
                return refuse(whyNot, "target not a path");
            // The query is split off before decoding, so an encoded question mark stays in the
            // path: "/a%3Fb?x=1" gives path "/a?b" and query "x=1".
            const qsizetype q = target.indexOf('?');
            const QByteArray rawPath = q < 0 ? target : target.left(q);
            head.query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
            head.path = QUrl::fromPercentEncoding(rawPath);
            continue;
        }
        if (line.isEmpty())
            return refuse(whyNot, "empty header line");
        if (line.startsWith(' ') || line.startsWith('\t'))
            return refuse(whyNot, "folded header");
        const qsizetype colon = line.indexOf(':');
        // The token check also refuses a space before the colon, as in "Host : x".
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return refuse(whyNot, "bad header");
        if (head.headers.size() >= kMaxHeaders)
            return refuse(whyNot, "too many headers");
        // Only the first colon separates, so "Host: a:80" is kept as "host" and "a:80".
        head.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    if (head.method.isEmpty())
        return refuse(whyNot, "no request line");
    return head;
}
