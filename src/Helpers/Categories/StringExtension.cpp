/*
 * Measures, tests, shortens and converts texts with functions that keep no state between calls.
 * The measuring functions all go through one word-wrapping helper and differ only in the row width
 * and in what they return. Several conversions use a null result to mean that there is nothing to
 * convert or no valid form, so callers must tell null from empty.
 */
#include "Helpers/Categories/StringExtension.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/StringFormat.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <climits>
#include <cstring>

namespace {

// "Unlimited": large enough for any text, small enough for the layout's integer geometry.
constexpr double kUnlimited = 1.0e7;

QSizeF measure(const QString& text, const QFont& font, double width)
{
    // Wrapping happens between words, so a single word wider than the given width makes the
    // returned width exceed it. Line breaks in the text still start new lines at unlimited width.
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, kUnlimited), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return bounds.size();
}

bool hasUtf8Form(const QString& text)
{
    // An unpaired surrogate has no UTF-8 form. The stateless flag makes one at the very end count
    // as an error at once, instead of being held back for a following call.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    Q_UNUSED(bytes);
    return !encoder.hasError();
}

}  // namespace

double StringExtension::caculateHeightWithFontType(const QString& text, const QFont& font, double rowWidth)
{
    return measure(text, font, rowWidth).height();
}

double StringExtension::caculateHeightWithFontType(const QString& text, const QFont& font)
{
    return measure(text, font, kUnlimited).height();
}

QSizeF StringExtension::caculateSizeWithFontType(const QString& text, const QFont& font, double rowWidth)
{
    return measure(text, font, rowWidth);
}

QSizeF StringExtension::caculateSizeWithFontType(const QString& text, const QFont& font)
{
    return measure(text, font, kUnlimited);
}

QVariant StringExtension::JSONValue(const QString& text)
{
    PZ_LOG_ENTRY();
    // Tested first because toUtf8() reports no error and would put a replacement character in the
    // parsed text.
    if (!hasUtf8Form(text))
        return QVariant();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QVariant();
    if (document.isObject())
        return document.object().toVariantMap();
    if (document.isArray())
        return document.array().toVariantList();
    return QVariant();
}

QString StringExtension::urlEncode(const QString& text)
{
    if (text.isNull())
        return QString();
    // The slash is encoded too: "a b/c" becomes "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool StringExtension::containsString(const QString& text, const QString& part)
{
    return containsString(text, part, Qt::CaseSensitive);
}

bool StringExtension::containsString(const QString& text, const QString& part, Qt::CaseSensitivity options)
{
    // QString::contains() finds an empty part in any text; here an empty part is never contained.
    if (part.isEmpty())
        return false;
    return text.contains(part, options);
}

QString StringExtension::trim(const QString& text)
{
    return text.trimmed();
}

bool StringExtension::isNotEmpty(const QString& text)
{
    return !text.isEmpty();
}

QString StringExtension::filterNumbers(const QString& text)
{
    QString digits;
    // Only ASCII digits are kept, so "+1 (23)" gives "123" and digits of other scripts are
    // dropped.
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

bool StringExtension::isSamePath(const QString& text, const QString& path)
{
    // A null path matches nothing, not even a null text.
    if (path.isNull())
        return false;
    // One trailing slash is ignored: "/a/" equals "/a", but "/a//" does not. The comparison is
    // purely textual, with no lookup of links or "..".
    auto stripOne = [](QString p) {
        if (p.endsWith(u'/'))
            p.chop(1);
        return p;
    };
    return stripOne(text) == stripOne(path);
}

QString StringExtension::briefStringWithLength(const QString& text, int32_t limit)
{
    if (text.size() <= limit)
        return text;
    const qsizetype half = limit / 2;
    // left() and right() return the whole text for a negative count, so both counts are guarded.
    // With a limit of 3, half is 1 and the tail count would be -1.
    const QString head = text.left(qMax<qsizetype>(half, 0));
    const QString tail = half < 2 ? QString() : text.right(half - 2);
    return StringFormat::fill(QStringLiteral("%@...%@"), head, tail);
}

QString StringExtension::stringWithFormat(const QString& format, const QVariantList& array)
{
    return StringFormat::format(format, array);
}

QVariant StringExtension::safeStringForArrayItem(const QVariant& object)
{
    // The result is always a valid variant; a usable item keeps its own type and is not turned
    // into text.
    return object.isValid() && !object.isNull() ? object : QVariant(QStringLiteral(""));
}

QByteArray cStringFromString(const QString& text)
{
    if (text.isNull())
        return QByteArray();
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return QByteArray();
    }
    QByteArray ascii = text.toLatin1();
    // An empty text must not come out null, since null means there is no ASCII form.
    // launchWithRootPrivilege depends on this to accept an empty argument while refusing an
    // unconvertible one.
    if (ascii.isNull())
        ascii = QByteArray("");
    return ascii;
}

QString stringFromWideString(const wchar_t* wide)
{
    if (!wide || !wide[0])
        return QString();
    size_t count = 0;
    while (wide[count])
        ++count;
    // Read as UTF-32 little-endian, four bytes each, whatever the host.
    const auto* bytes = reinterpret_cast<const unsigned char*>(wide);
    QString text;
    for (size_t i = 0; i < count; ++i) {
        // Reading b[3] needs a wchar_t of four bytes, as on Linux; the bytes 41 00 00 00 give
        // U+0041.
        const unsigned char* b = bytes + i * sizeof(wchar_t);
        const char32_t code = char32_t(b[0]) | (char32_t(b[1]) << 8) | (char32_t(b[2]) << 16) | (char32_t(b[3]) << 24);
        text += QString::fromUcs4(&code, 1);
    }
    return text;
}

QByteArray utf8CStringFromWideString(const wchar_t* wide)
{
    const QString text = stringFromWideString(wide);
    return text.isNull() ? QByteArray() : text.toUtf8();
}

QByteArray utf8CString(const QString& text)
{
    return text.toUtf8();
}

QByteArray utf32CString(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf32, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

QString stringFromUTF8CString(const char* text)
{
    // An empty input gives a null string, whereas fromUtf8() alone would give an empty one.
    if (!text || !text[0])
        return QString();
    return QString::fromUtf8(text);
}

QByteArray shortVersionCString()
{
    // Null if the version text is null or holds a character outside ASCII.
    return cStringFromString(productVersion());
}

QString truncateWithEllipsis(const QString& text, int32_t limit)
{
    if (text.size() <= limit)
        return text;
    // Short limits keep their ellipsis too, so a cut text always shows it was cut.
    if (limit <= 3)
        return text.left(qMax(limit, 0)) + QStringLiteral("...");
    // Here the dots count towards the limit: with 10, seven characters and three dots remain. In
    // the branch above they are added on top.
    return text.left(limit - 3) + QStringLiteral("...");
}

QString formatByteCount(uint64_t count)
{
    // The units are decimal: 999 stays "999", 1000 gives "1.00K" and 1536 gives "1.54K".
    if (count <= 999)
        return QString::number(static_cast<qulonglong>(count));
    if (count <= 999999)
        return QString::asprintf("%.02fK", double(count) / 1000.0);
    if (count <= 999999999)
        return QString::asprintf("%.02fM", double(count) / 1000000.0);
    return QString::asprintf("%.02fG", double(count) / 1000000000.0);
}
