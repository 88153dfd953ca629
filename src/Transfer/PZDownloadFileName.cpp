#include "Transfer/PZDownloadFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString PZDownloadFileName::plainName(const QString& suggested)
{
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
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
    const QString header = QString::fromLatin1(contentDisposition);
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*([^']*)'[^']*'([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("filename\\s*=\\s*\"((?:[^\"\\\\]|\\\\.)*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral("filename\\s*=\\s*([^;\\s]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto m = extended.match(header); m.hasMatch())
        return QUrl::fromPercentEncoding(m.captured(2).trimmed().toLatin1());
    if (const auto m = quoted.match(header); m.hasMatch()) {
        QString v = m.captured(1);
        v.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
        return QString::fromUtf8(v.toLatin1());
    }
    if (const auto m = bare.match(header); m.hasMatch())
        return QString::fromUtf8(m.captured(1).toLatin1());
    return url.fileName();
}

std::unique_ptr<QFile> PZDownloadFileName::createUnique(const QString& folder, const QString& name)
{
    const QString plain = plainName(name);
    const QFileInfo info(plain);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? plain : plain.left(plain.size() - suffix.size() - 1);
    QDir().mkpath(folder);
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? plain
                                         : (suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(stem, QString::number(n))
                                                             : QStringLiteral("%1 (%2).%3").arg(stem, QString::number(n), suffix));
        auto file = std::make_unique<QFile>(QDir(folder).filePath(candidate));
        // NewOnly fails on any existing entry, a dangling link included.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        if (!QFileInfo(file->fileName()).exists() && !QFileInfo(file->fileName()).isSymLink())
            return nullptr;
    }
    return nullptr;
}

QString PZDownloadFileName::urlForLog(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}
