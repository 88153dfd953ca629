#include "Helpers/Utilities/PZCommonUtility.h"

#include "Platform/Paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cstdio>

QString documentsDirectory()
{
    const QStringList list = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return list.isEmpty() ? QString() : QDir::cleanPath(list.last());
}

QString documentsFilePath(const QString& name)
{
    return documentsDirectory() + u'/' + name;
}

QString applicationSupportDirectory()
{
    return Paths::applicationSupportFolder();
}

QString libraryDirectory()
{
    return Paths::mapHomeRelativePath(QStringLiteral("Library"));
}

QString tempDirectory()
{
    return Paths::privateTempFolder();
}

QString tempFilePath(const QString& name)
{
    return tempDirectory() + u'/' + name;
}

QString hiddenTempFolder()
{
    return Paths::homeFolder() + QStringLiteral("/.tmp");
}

QString stringFromUInt64(uint64_t n)
{
    return QString::number(static_cast<qulonglong>(n));
}

int32_t currentTimeSeconds()
{
    return static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
}

uint32_t randomInRange(uint32_t low, uint32_t high)
{
    if (high <= low)
        return low;
    return low + (QRandomGenerator::system()->generate() % (high - low));
}

uint32_t elapsedTicks(uint32_t earlier, uint32_t later)
{
    // Unsigned subtraction is modulo 2^32.
    return later - earlier;
}

bool isValidEmail(const QString& text)
{
    if (text.isEmpty())
        return false;
    // The "." before the last letters matches any character; kept as the sign-in window has always accepted.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+.[A-Z]{2,4}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count == 1;
}

QString md5HexOfString(const QString& text)
{
    if (text.isNull())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString md5HexOfData(const QByteArray& data)
{
    if (data.isEmpty())
        return QStringLiteral("1234567890");
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString md5Base64OfData(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64());
}

QString base64OfString(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString stringFromBase64(const QString& base64)
{
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

QString notificationNameForObject(const void* object)
{
    const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    return QStringLiteral("NOTIFICATION0x") + QStringLiteral("%1").arg(low, 8, 16, QChar(u'0')).toUpper();
}

FILE* redirectStderrToConsoleLog()
{
    const QStringList list = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (list.isEmpty())
        return nullptr;
    return redirectStderrToFile(QDir::cleanPath(list.first()) + QStringLiteral("/console.log"));
}

FILE* redirectStderrToFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return std::freopen(QFile::encodeName(path).constData(), "a+", stderr);
}
