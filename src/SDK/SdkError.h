#pragma once
// Failure codes and their stable English messages. The sign-in texts double as
// string-table keys on the application side, so they never change.
#include <QString>

namespace SdkError {
inline constexpr qint32 kInvalid = 400;
inline constexpr qint32 kUnauthorized = 401;
inline constexpr qint32 kForbidden = 403;
inline constexpr qint32 kNotFound = 404;
inline constexpr qint32 kConflict = 409;
inline constexpr qint32 kTooLarge = 413;
inline constexpr qint32 kTooManyAttempts = 429;
inline constexpr qint32 kServiceError = 500;
inline constexpr qint32 kNotConnected = -1;

// The message for a code; an empty string for codes without a fixed text.
QString messageForCode(qint32 code);
QString disabledAccountMessage();
// A sign-in the service holds back, after wrong passwords sent to the account,
// for longer than the SDK waits for it (code kTooManyAttempts).
QString slowedSignInMessage();
}
