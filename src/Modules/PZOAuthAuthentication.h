#pragma once
// What a finished code-flow sign-in hands back.
#include <QString>

class PZOAuthAuthentication {
public:
    QString accessToken;
    QString tokenType;
    qint64 expiresIn = 0;
};
