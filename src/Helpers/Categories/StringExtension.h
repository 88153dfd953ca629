#pragma once
// Text measurement, JSON parsing, URL encoding, trimming and small tests on
// texts, and conversions between texts and NUL-terminated byte strings.
#include <QByteArray>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

namespace StringExtension {

double caculateHeightWithFontType(const QString& text, const QFont& font, double rowWidth);
double caculateHeightWithFontType(const QString& text, const QFont& font);
QSizeF caculateSizeWithFontType(const QString& text, const QFont& font, double rowWidth);
QSizeF caculateSizeWithFontType(const QString& text, const QFont& font);

// The JSON object or array the text holds (QVariantMap / QVariantList); an
// invalid QVariant on a parse error, a bare scalar or a text without UTF-8 form.
QVariant JSONValue(const QString& text);
// Percent-encodes (UTF-8, upper-case hex) every character that is not an
// unreserved URL character (letters, digits, "-", ".", "_", "~").
QString urlEncode(const QString& text);
bool containsString(const QString& text, const QString& part);
bool containsString(const QString& text, const QString& part, Qt::CaseSensitivity options);
QString trim(const QString& text);
bool isNotEmpty(const QString& text);
QString filterNumbers(const QString& text);
bool isSamePath(const QString& text, const QString& path);
QString briefStringWithLength(const QString& text, int32_t limit);
QString stringWithFormat(const QString& format, const QVariantList& array);
QVariant safeStringForArrayItem(const QVariant& object);

}  // namespace StringExtension

// 7-bit ASCII form; a null array when the text has none.
QByteArray cStringFromString(const QString& text);
// UTF-32 little-endian, NUL-terminated; a null string for a null or empty string.
QString stringFromWideString(const wchar_t* wide);
QByteArray utf8CStringFromWideString(const wchar_t* wide);
QByteArray utf8CString(const QString& text);
// Byte-order mark, then host order.
QByteArray utf32CString(const QString& text);
QString stringFromUTF8CString(const char* text);
QByteArray shortVersionCString();
QString truncateWithEllipsis(const QString& text, int32_t limit);
QString formatByteCount(uint64_t count);
