/*
 * Turns each way of signing in or registering into a named operation with JSON arguments and hands
 * it to the session. The entry methods check their input first: bad input goes to refuse(), which
 * queues the failure callback and returns the code, and good input goes to signIn(). Kind picks
 * the login or the register callbacks, so an entry method must pass the same one to both helpers.
 * After cleanup() both helpers just return kInvalid.
 */
#include "SDK/UserRegisterLoginModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkError.h"

#include <QJsonObject>

UserRegisterLoginModel::UserRegisterLoginModel(UserRegisterLoginModelDelegate* delegate)
    : m_delegate(delegate)
{
    attachDelegate(delegate);
}

qint32 UserRegisterLoginModel::loginUserWithEmail(const QString& email, const QString& pass)
{
    // The e-mail is trimmed but the password is not: an e-mail of two spaces is refused, while a
    // password of two spaces is sent as typed.
    if (email.trimmed().isEmpty() || pass.isEmpty())
        return refuse(SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("email"), email.trimmed());
    args.insert(QLatin1String("password"), pass);
    if (!m_deviceProof.isEmpty())
        args.insert(QLatin1String("device"), m_deviceProof);
    return signIn(QStringLiteral("session.login"), args);
}

QString UserRegisterLoginModel::deviceProof() const
{
    const RiZevadoRED* s = session();
    // Comes from the session, not from m_deviceProof, which holds only what the caller set for the
    // next sign-in.
    return s ? s->deviceProof() : QString();
}

qint32 UserRegisterLoginModel::loginUserWithUID(const QString& uid, const QString& token)
{
    if (uid.isEmpty() || token.isEmpty())
        return refuse(SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("user_id"), uid);
    args.insert(QLatin1String("token"), token);
    return signIn(QStringLiteral("session.login_sso"), args);
}

qint32 UserRegisterLoginModel::registerUserWithEmail(const QString& email, const QString& firstName,
                                                     const QString& lastName, const QString& pass)
{
    // Only e-mail and password are required; empty names are sent as they are. Kind::Register
    // makes the refusal arrive as onUserRegisterFailed().
    if (email.trimmed().isEmpty() || pass.isEmpty())
        return refuse(SdkError::kInvalid, Kind::Register);
    QJsonObject args;
    args.insert(QLatin1String("email"), email.trimmed());
    args.insert(QLatin1String("first_name"), firstName);
    args.insert(QLatin1String("last_name"), lastName);
    args.insert(QLatin1String("password"), pass);
    return signIn(QStringLiteral("session.register"), args, Kind::Register);
}

qint32 UserRegisterLoginModel::loginUserWithFacebookToken(const QString& token)
{
    if (token.isEmpty())
        return refuse(SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("token"), token);
    return signIn(QStringLiteral("session.login_facebook"), args);
}

qint32 UserRegisterLoginModel::loginUserWithGoogleToken(const QString& token)
{
    if (token.isEmpty())
        return refuse(SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("token"), token);
    return signIn(QStringLiteral("session.login_google"), args);
}

void UserRegisterLoginModel::cleanup()
{
    UserModelBase::cleanup();
    m_delegate = nullptr;
}

qint32 UserRegisterLoginModel::signIn(const QString& op, const QJsonObject& args, Kind kind)
{
    RiZevadoRED* s = session();
    // Tested before the session, since a cleaned-up model has no delegate left to tell; a missing
    // session is still reported through refuse().
    if (isCleanedUp())
        return SdkError::kInvalid;
    if (!s)
        return refuse(SdkError::kInvalid, kind);
    if (kind == Kind::Register)
        return s->signIn(
            op, args, this,
            [this] { m_delegate->onUserRegisterSuccess(); },
            [this](qint32 code, const QString& message) { m_delegate->onUserRegisterFailed(code, message); });
    return s->signIn(
        op, args, this,
        [this] { m_delegate->onUserLoginSuccess(); },
        [this](qint32 code, const QString& message) { m_delegate->onUserLoginFailed(code, message); });
}

qint32 UserRegisterLoginModel::refuse(qint32 code, Kind kind)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    // The caller gets the same code twice, returned now and in the callback on a later turn, so it
    // should act on only one of them.
    deliver([this, code, kind] {
        if (kind == Kind::Register)
            m_delegate->onUserRegisterFailed(code, SdkError::messageForCode(code));
        else
            m_delegate->onUserLoginFailed(code, SdkError::messageForCode(code));
    });
    return code;
}
