/*
 * Turns the name a server offers into a new file on disk. suggestedName reads it from the response
 * header or the URL, and createUnique reduces it with plainName, cuts it with fitName and tries
 * numbered variants until one can be created. Lengths are counted in encoded bytes, not
 * characters, because that is how the limit is given.
 */
#include "Transfer/PZDownloadFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

QString PZDownloadFileName::plainName(const QString& suggested)
{
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Both kinds of slash count as separators: "a/b\c.txt" gives "c.txt", and a name ending in a
    // slash gives nothing.
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    // Format characters include the direction overrides, which can make a name display with
    // another ending than it has.
    for (const QChar c : std::as_const(name))
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            clean.append(c);
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    clean = clean.trimmed();
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

QString PZDownloadFileName::suggestedName(const QByteArray& contentDisposition, const QUrl& url)
{
    // Latin-1 maps every byte to one character, so toLatin1() below gets the original bytes back
    // for decoding as UTF-8.
    const QString header = QString::fromLatin1(contentDisposition);
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*([^']*)'[^']*'([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("filename\\s*=\\s*\"((?:[^\"\\\\]|\\\\.)*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral("filename\\s*=\\s*([^;\\s]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // filename*=UTF-8''a%20b.txt gives "a b.txt".
    if (const auto m = extended.match(header); m.hasMatch())
        return QUrl::fromPercentEncoding(m.captured(2).trimmed().toLatin1());
    // Tried before the bare form, which would cut "a b.txt" at the space and keep the opening
    // quote.
    if (const auto m = quoted.match(header); m.hasMatch()) {
        QString v = m.captured(1);
        v.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
        return QString::fromUtf8(v.toLatin1());
    }
    if (const auto m = bare.match(header); m.hasMatch())
        return QString::fromUtf8(m.captured(1).toLatin1());
    return url.fileName();
}

namespace {
qsizetype bytesOf(const QString& text)
{
    return QFile::encodeName(text).size();
}
}  // namespace

QString PZDownloadFileName::compose(const QString& name, const QString& tail, int maxBytes)
{
    const QString suffix = QFileInfo(name).suffix();
    QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // An extension this long is treated as part of the stem, so it can be cut too.
    if (bytesOf(extension) > maxBytes / 2)
        extension.clear();
    QString stem = name.left(name.size() - extension.size());
    // With 255 bytes, a tail of " (2)" and ".txt", 247 bytes remain for the stem.
    const qsizetype room = maxBytes - bytesOf(tail) - bytesOf(extension);
    if (bytesOf(stem) > room) {
        // The longest run of whole letters (grapheme clusters) that fits.
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, stem);
        qsizetype fits = 0;
        // toNextBoundary() returns -1 past the end, which stops the loop; if not even the first
        // letter fits, the stem becomes empty.
        for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary()) {
            if (bytesOf(stem.left(at)) > room)
                break;
            fits = at;
        }
        stem = stem.left(fits).trimmed();
    }
    return stem + tail + extension;
}

QString PZDownloadFileName::fitName(const QString& name, int maxBytes)
{
    return bytesOf(name) <= maxBytes ? name : compose(name, QString(), maxBytes);
}

std::unique_ptr<QFile> PZDownloadFileName::createUnique(const QString& folder, const QString& name)
{
    const QString plain = fitName(plainName(name));
    QDir().mkpath(folder);
    for (int n = 1; n < 10000; ++n) {
        // The number always fits: the stem gives way to it.
        const QString candidate = n == 1 ? plain : compose(plain, QStringLiteral(" (%1)").arg(n), kMaxNameBytes);
        auto file = std::make_unique<QFile>(QDir(folder).filePath(candidate));
        // NewOnly fails on any existing entry, a dangling link included.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        // The open failed though nothing has this name, so the folder is the trouble and another
        // number would not help. exists() follows links, hence the separate check for a dangling
        // one.
        if (!QFileInfo(file->fileName()).exists() && !QFileInfo(file->fileName()).isSymLink())
            return nullptr;
    }
    return nullptr;
}

QString PZDownloadFileName::urlForLog(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}
