/*
 * Checks the sign-in and sign-up fields in a fixed order and stops at the first failure, so the
 * user sees one message at a time. Both forms end in the same e-mail and password check. The query
 * parser stands apart from these checks and drops a piece it cannot decode without failing the
 * rest.
 */
#include "AppRules/PZUserStoryFormCheck.h"

#include "Helpers/Utilities/PZCommonUtility.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QStringDecoder>
#include <QStringList>

#include <cctype>
#include <optional>

namespace {

// Strict percent decoding: a stray "%" or bytes that are not UTF-8 fail.
std::optional<QString> percentDecoded(const QString& text)
{
    const QByteArray raw = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Other characters pass through unchanged, including "+", which does not become a space.
        if (raw.at(i) != '%') {
            bytes.append(raw.at(i));
            continue;
        }
        // Both digits must exist before they are read: "50%" fails here. The uchar casts matter
        // because isxdigit() is undefined for negative values, which bytes above 127 can be.
        if (i + 2 >= raw.size() || !isxdigit(uchar(raw.at(i + 1))) || !isxdigit(uchar(raw.at(i + 2))))
            return std::nullopt;
        const int value = raw.mid(i + 1, 2).toInt(nullptr, 16);
        // Bytes are gathered first and decoded together, since one character may span several
        // escapes: "%C3%A9" becomes two bytes and then a single "é".
        bytes.append(char(value));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to the QString, so hasError() has to be
    // asked after this line.
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

PZUserStoryFormCheck fail(PZUserStoryFormCheck::Field focus, const QString& key)
{
    return {focus, localizedString(key)};
}

PZUserStoryFormCheck checkEmailAndPassword(const QString& email, const QString& password)
{
    using F = PZUserStoryFormCheck::Field;
    if (email.isEmpty())
        return fail(F::Email, QStringLiteral("Email Address can't be empty!"));
    if (password.isEmpty())
        return fail(F::Password, QStringLiteral("Password can't be empty!"));
    // Comes after the empty checks, so a blank address gets its own message. The focus is None
    // here although the check failed: callers must ask passed(), which looks at the message, and
    // not the focus.
    if (!isValidEmail(email))
        return {F::None, StringFormat::fill(localizedString(QStringLiteral("Invalid email address (%@)")), email)};
    return {};
}

}  // namespace

PZUserStoryFormCheck PZUserStoryFormCheck::login(const QString& email, const QString& password)
{
    return checkEmailAndPassword(email, password);
}

PZUserStoryFormCheck PZUserStoryFormCheck::signUp(const QString& firstName, const QString& lastName,
                                                  const QString& email, const QString& password)
{
    // The names are checked first, so with all four fields empty only the first name is reported.
    if (firstName.isEmpty())
        return fail(Field::FirstName, QStringLiteral("Fitst name can't be empty!"));
    if (lastName.isEmpty())
        return fail(Field::LastName, QStringLiteral("Last name can't be empty!"));
    return checkEmailAndPassword(email, password);
}

QHash<QString, QString> PZUserStoryFormCheck::parseURLParams(const QString& query)
{
    QHash<QString, QString> params;
    const QStringList pieces = query.split(u'&');
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(u'=');
        // A piece without "=" is skipped; this also covers an empty query, which splits into one
        // empty piece.
        if (parts.size() < 2)
            continue;
        const std::optional<QString> value = percentDecoded(parts.at(1));
        if (!value)
            continue;
        // The key is stored as written, without decoding. A later duplicate replaces the earlier
        // value: "a=1&a=2" gives "2", but "a=1&a=%" keeps "1", because the second piece was
        // dropped above.
        params.insert(parts.at(0), *value);
    }
    return params;
}
