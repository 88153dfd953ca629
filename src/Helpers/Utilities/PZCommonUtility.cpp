/*
 * Small stateless helpers for folder paths, numbers, hashes, text checks and the redirection of
 * standard error. Several of them signal failure with a null string or a null pointer, which
 * callers must test for. isValidEmail() rests on the character tests in the unnamed namespace.
 */
#include "Helpers/Utilities/PZCommonUtility.h"

#include "Platform/Paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

#include <cstdio>

QString documentsDirectory()
{
    const QStringList list = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // Takes the last location, whereas redirectStderrToConsoleLog() takes the first; the two agree
    // when the list has one entry.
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
    // The range leaves out high: 5 and 8 give 5, 6 or 7. An empty or reversed range returns low,
    // which also keeps the modulo from dividing by zero.
    if (high <= low)
        return low;
    return low + (QRandomGenerator::system()->generate() % (high - low));
}

uint32_t elapsedTicks(uint32_t earlier, uint32_t later)
{
    // Unsigned subtraction is modulo 2^32.
    return later - earlier;
}

namespace {

// A letter as a caseless [A-Z] takes it: the long s and the Kelvin sign fold
// to "s" and "k".
bool isEmailLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'\u017f' || u == u'\u212a';
}

bool isEmailDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool allOf(QStringView text, bool (*accepts)(QChar))
{
    return std::all_of(text.begin(), text.end(), accepts);
}

}  // namespace

bool isValidEmail(const QString& text)
{
    // The pattern the sign-in window has always accepted, ^[A-Z0-9._%+-]+@[A-Z0-9.-]+.[A-Z]{2,4}$
    // without case, matched by hand so that no regular expression is compiled:
    // the "." before the last letters takes any one character but a line
    // break, and "$" also matches before a last line break.
    if (text.isEmpty() || !text.isValidUtf16())
        return false;
    QStringView rest(text);
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    // The part before the separator cannot contain @, so the first one found must be it.
    const qsizetype at = rest.indexOf(u'@');
    if (at <= 0 || !allOf(rest.first(at), [](QChar c) { return isEmailLetter(c) || isEmailDigit(c) || QStringView(u"._%+-").contains(c); }))
        return false;
    const QStringView domain = rest.sliced(at + 1);
    for (qsizetype letters = 2; letters <= 4; ++letters) {
        qsizetype any = domain.size() - letters - 1;
        if (any < 1 || !allOf(domain.sliced(any + 1), isEmailLetter))
            continue;
        // A character outside the basic plane takes two units; stepping back counts the pair as
        // one.
        if (domain.at(any).isLowSurrogate())
            --any;
        if (domain.at(any) == u'\n' || any < 1)
            continue;
        if (allOf(domain.first(any), [](QChar c) { return isEmailLetter(c) || isEmailDigit(c) || c == u'.' || c == u'-'; }))
            return true;
    }
    return false;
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
    // Stateless makes a sequence cut off at the end an error instead of a remainder kept for a
    // next call. The conversion to QString is what runs the decoder, so it must come before
    // hasError().
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // Null is reserved for failure, so empty input yields an empty, non-null text.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

QString notificationNameForObject(const void* object)
{
    // Only the low 32 bits count: address 0x7f1200001a2b gives NOTIFICATION0x00001A2B, and objects
    // exactly 4 GiB apart share a name.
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
    // Appends to what the file holds. freopen closes the old stream first, so after a failure
    // standard error is gone.
    return std::freopen(QFile::encodeName(path).constData(), "a+", stderr);
}
