/*
 * Turns a numeric failure code into a fixed English text. A code without a case of its own,
 * kServiceError (500) among them, gets the general "Service error.", so the result is never empty.
 */
#include "service/Wire/ServiceError.h"

QString ServiceError::message(qint32 code)
{
    switch (code) {
    case kInvalid: return QStringLiteral("Invalid request.");
    case kUnauthorized: return QStringLiteral("Incorrect email or password.");
    case kForbidden: return QStringLiteral("You do not have permission to do this.");
    case kNotFound: return QStringLiteral("Not found.");
    case kConflict: return QStringLiteral("This email address is already registered.");
    case kTooLarge: return QStringLiteral("The file is larger than your upload limit.");
    case kTooManyAttempts: return QStringLiteral("Too many attempts. Try again later.");
    default: return QStringLiteral("Service error.");
    }
}
