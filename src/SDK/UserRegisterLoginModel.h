#pragma once
// Sign-in by e-mail and password, or by the user id and token of a single sign-on.
#include "SDK/UserModelBase.h"
#include "SDK/UserRegisterLoginModelDelegate.h"

class UserRegisterLoginModel : public UserModelBase {
    Q_OBJECT
public:
    explicit UserRegisterLoginModel(UserRegisterLoginModelDelegate* delegate);

    // With setDeviceProof() first, the sign-in carries this device's proof of
    // an earlier sign-in to that account: it is not held back by wrong
    // passwords others send to the account.
    qint32 loginUserWithEmail(const QString& email, const QString& pass);
    void setDeviceProof(const QString& proof) { m_deviceProof = proof; }
    // After a password sign-in or sign-up: the proof to keep for the next
    // (the same one, or a new one); empty when the service gave none.
    QString deviceProof() const;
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
    QString m_deviceProof;
};
