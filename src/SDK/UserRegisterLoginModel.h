#pragma once
// Sign-in by e-mail and password, or by the user id and token of a single sign-on.
#include "SDK/UserModelBase.h"
#include "SDK/UserRegisterLoginModelDelegate.h"

class UserRegisterLoginModel : public UserModelBase {
    Q_OBJECT
public:
    explicit UserRegisterLoginModel(UserRegisterLoginModelDelegate* delegate);

    qint32 loginUserWithEmail(const QString& email, const QString& pass);
    qint32 loginUserWithUID(const QString& uid, const QString& token);

    // The sign-up panel and the social sign-ins, which nothing shows.
    qint32 registerUserWithEmail(const QString& email, const QString& firstName, const QString& lastName, const QString& pass);
    qint32 loginUserWithFacebookToken(const QString& token);
    qint32 loginUserWithGoogleToken(const QString& token);

    void cleanup() override;

private:
    enum class Kind { Login,
                      Register };
    qint32 signIn(const QString& op, const QJsonObject& args, Kind kind = Kind::Login);
    qint32 refuse(qint32 code, Kind kind = Kind::Login);

    UserRegisterLoginModelDelegate* m_delegate;
};
