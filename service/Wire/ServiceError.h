#pragma once
// Failure codes of the wire format and their fixed English texts.
#include <QString>

namespace ServiceError {
inline constexpr qint32 kInvalid = 400;
inline constexpr qint32 kUnauthorized = 401;
inline constexpr qint32 kForbidden = 403;
inline constexpr qint32 kNotFound = 404;
inline constexpr qint32 kConflict = 409;
inline constexpr qint32 kTooLarge = 413;
inline constexpr qint32 kTooManyAttempts = 429;
inline constexpr qint32 kServiceError = 500;

QString message(qint32 code);
inline QString disabledAccount() { return QStringLiteral("This account is disabled."); }
}
