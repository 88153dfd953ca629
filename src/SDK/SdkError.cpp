/*
 * Turns the SDK's failure codes into fixed English texts for the user. An unlisted code gives an
 * empty string, so a caller can tell that there is no text to show.
 */
#include "SDK/SdkError.h"

QString SdkError::messageForCode(qint32 code)
{
    switch (code) {
    case kInvalid: return QStringLiteral("Invalid request.");
    case kUnauthorized: return QStringLiteral("Incorrect email or password.");
    case kForbidden: return QStringLiteral("You do not have permission to do this.");
    case kNotFound: return QStringLiteral("Not found.");
    case kConflict: return QStringLiteral("This email address is already registered.");
    case kTooLarge: return QStringLiteral("The file is larger than your upload limit.");
    // Code 429 has two texts: this general one, and slowedSignInMessage() for sign-ins held back
    // on one account. The code alone cannot tell them apart, so the caller picks.
    case kTooManyAttempts: return QStringLiteral("Too many attempts. Try again later.");
    case kServiceError: return QStringLiteral("Service error.");
    case kNotConnected: return QStringLiteral("Network is not available.");
    default: return {};
    }
}

QString SdkError::disabledAccountMessage()
{
    return QStringLiteral("This account is disabled.");
}

QString SdkError::slowedSignInMessage()
{
    return QStringLiteral("Sign-ins to this account are slowed down after too many wrong passwords. Try again in a few minutes.");
}
