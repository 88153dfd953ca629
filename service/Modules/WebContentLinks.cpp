/*
 * Keeps a table from random tickets to stored files, each entry with its own name, type and
 * expiry. Both issue() and find() clear out expired entries before they touch the table, so no
 * timer is needed and find() need not check the time itself.
 */
#include "service/Modules/WebContentLinks.h"

#include <QRandomGenerator>

QString WebContentLinks::issue(const QString& sha256, const QString& fileName, bool attachment, qint64 nowMs)
{
    dropExpired(nowMs);
    quint64 words[2];
    // Filled from the system's random source, as knowing the ticket is all it takes to read the
    // file. Two 64-bit words are 16 bytes, or 32 hex digits.
    QRandomGenerator::system()->fillRange(words);
    const QString ticket = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    m_links.insert(ticket, Link{sha256, fileName, typeFor(fileName), attachment, nowMs + kLifetimeMs});
    return QLatin1String(kPrefix) + ticket;
}

std::optional<WebContentLinks::Link> WebContentLinks::find(const QString& ticket, qint64 nowMs)
{
    dropExpired(nowMs);
    const auto it = m_links.constFind(ticket);
    if (it == m_links.constEnd())
        return std::nullopt;
    return *it;
}

QByteArray WebContentLinks::typeFor(const QString& fileName)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("m4v"), "video/mp4"},
        {QStringLiteral("mov"), "video/mp4"},
        {QStringLiteral("webm"), "video/webm"},
        {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
    };
    // Only the last extension counts, in any case: "photo.JPG" is image/jpeg. Names without a dot
    // or with an unlisted extension, such as "page.html", become plain bytes.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QByteArray("application/octet-stream")
                   : types.value(fileName.mid(dot + 1).toLower(), QByteArray("application/octet-stream"));
}

void WebContentLinks::dropExpired(qint64 nowMs)
{
    m_links.removeIf([nowMs](const QHash<QString, Link>::iterator& it) { return it->expiresMs <= nowMs; });
}
