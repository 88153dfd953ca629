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
    case kServiceError: return QStringLiteral("Service error.");
    case kNotConnected: return QStringLiteral("Network is not available.");
    default: return {};
    }
}

QString SdkError::disabledAccountMessage()
{
    return QStringLiteral("This account is disabled.");
}
