/*
 * Converts between JSON values and the SDK's field types. Each read checks the JSON type, converts
 * into a local value and assigns the output last, which is what keeps the old value on failure.
 * The integer overloads all go through readRanged and then toInt64 or toUInt64, which take both
 * forms that put writes: a number while a double is exact, and decimal text beyond that. The
 * shared variants run the plain read first and then swap the text for the copy kept by shared().
 */
#include "SDK/SdkJson.h"

#include <QSet>

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Beyond 9007199254740992 neighbouring whole numbers fall onto the same double: 9007199254740993
// would come back as 9007199254740992.
constexpr qint64 kExactLimit = qint64(1) << 53;  // largest whole number a double holds exactly

// Parses at 64 bits and narrows only after the range check, so a value is refused rather than
// wrapped: 3000000000 read into a qint32 returns false and leaves out as it was. Signed and
// unsigned types take separate branches because neither 64-bit type covers the other's range.
template <typename T>
bool readRanged(const QJsonObject& json, QLatin1StringView key, T& out)
{
    const QJsonValue value = json.value(key);
    if constexpr (std::is_signed_v<T>) {
        const auto v = SdkJson::toInt64(value);
        if (!v || *v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(*v);
    } else {
        const auto v = SdkJson::toUInt64(value);
        if (!v || *v > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(*v);
    }
    return true;
}

}  // namespace

std::optional<qint64> SdkJson::toInt64(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // 2^63 is exactly representable; anything at or above it is out of range.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (value.isString()) {
        // Nineteen digits can still overflow: "9999999999999999999" matches the pattern, and it is
        // toLongLong that turns it down through ok.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,19}$"));
        const QString text = value.toString();
        if (!digits.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// The unsigned twin of toInt64: the upper bound is 2^64, negative numbers are refused, and text
// may have 20 digits, the length of 18446744073709551615.
std::optional<quint64> SdkJson::toUInt64(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d >= 18446744073709551616.0)
            return std::nullopt;
        return static_cast<quint64>(d);
    }
    if (value.isString()) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
        const QString text = value.toString();
        if (!digits.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const quint64 v = text.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

std::optional<QString> SdkJson::toPicturePath(const QString& text)
{
    // An empty text is a valid answer, not a failure: it lets an update clear a picture, whereas
    // nullopt makes readPicture keep the old one.
    if (text.isEmpty())
        return QString();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        const QString path = url.toLocalFile();
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            return std::nullopt;
        return path;
    }
    if (text.startsWith(QLatin1Char('/')))
        return text;
    return std::nullopt;
}

bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, QString& out)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, bool& out)
{
    const QJsonValue value = json.value(key);
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, qint32& out) { return readRanged(json, key, out); }
bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, quint32& out) { return readRanged(json, key, out); }
bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, qint64& out) { return readRanged(json, key, out); }
bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, quint64& out) { return readRanged(json, key, out); }

bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, QUrl& out)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return false;
    out = QUrl(value.toString());
    return true;
}

bool SdkJson::read(const QJsonObject& json, QLatin1StringView key, QStringList& out)
{
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        return false;
    // Items that are not strings are dropped without failing the read: ["a", 5, "b"] gives a and
    // b. An empty array is a valid value and empties the list.
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString())
            list.append(item.toString());
    }
    out = list;
    return true;
}

bool SdkJson::readPicture(const QJsonObject& json, QLatin1StringView key, QString& out)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return false;
    const auto path = toPicturePath(value.toString());
    if (!path)
        return false;
    out = *path;
    return true;
}

// Returns the kept copy of an equal text, so that the strings share one buffer through QString's
// implicit sharing. The set is per thread, which avoids a lock; two threads may therefore each
// keep their own copy of the same text.
QString SdkJson::shared(const QString& text)
{
    if (text.isEmpty())
        return text;
    thread_local QSet<QString> kept;
    const auto it = kept.constFind(text);
    if (it != kept.cend())
        return *it;
    kept.insert(text);
    return text;
}

bool SdkJson::readShared(const QJsonObject& json, QLatin1StringView key, QString& out)
{
    // Read into a local, so that out changes only after the whole read has succeeded.
    QString text;
    if (!read(json, key, text))
        return false;
    out = shared(text);
    return true;
}

bool SdkJson::readSharedPicture(const QJsonObject& json, QLatin1StringView key, QString& out)
{
    QString path;
    if (!readPicture(json, key, path))
        return false;
    out = shared(path);
    return true;
}

void SdkJson::put(QJsonObject& json, QLatin1StringView key, const QString& value) { json.insert(key, value); }
void SdkJson::put(QJsonObject& json, QLatin1StringView key, bool value) { json.insert(key, value); }
void SdkJson::put(QJsonObject& json, QLatin1StringView key, qint32 value) { json.insert(key, value); }
// Widened because QJsonValue has no constructor for quint32 and the call would be ambiguous; each
// quint32 fits in a qint64.
void SdkJson::put(QJsonObject& json, QLatin1StringView key, quint32 value) { json.insert(key, static_cast<qint64>(value)); }

// The two forms exist because a double loses digits past 2^53. 9007199254740993 is therefore
// written as the text "9007199254740993", which toInt64 reads back exactly. Code that reads such a
// field must accept both a number and a string.
void SdkJson::put(QJsonObject& json, QLatin1StringView key, qint64 value)
{
    if (value >= -kExactLimit && value <= kExactLimit)
        json.insert(key, static_cast<double>(value));
    else
        json.insert(key, QString::number(value));
}

void SdkJson::put(QJsonObject& json, QLatin1StringView key, quint64 value)
{
    // The limit is cast so that both sides are unsigned. There is no lower bound to test here.
    if (value <= static_cast<quint64>(kExactLimit))
        json.insert(key, static_cast<double>(value));
    else
        json.insert(key, QString::number(value));
}

void SdkJson::put(QJsonObject& json, QLatin1StringView key, const QUrl& value) { json.insert(key, value.toString()); }

void SdkJson::put(QJsonObject& json, QLatin1StringView key, const QStringList& value)
{
    json.insert(key, QJsonArray::fromStringList(value));
}

QUrl SdkJson::pictureUrl(const QString& path)
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

// A missing, mistyped or empty "board_id" falls back to the parent's id. The result is empty when
// the parent's is empty too, and callers must check for that.
QString SdkJson::boardIdOf(const QJsonObject& json, const QString& parentBoardId)
{
    QString own;
    // The parent's own text when it is the same: one copy for the binder's objects.
    if (read(json, QLatin1StringView("board_id"), own) && !own.isEmpty() && own != parentBoardId)
        return own;
    return parentBoardId;
}
