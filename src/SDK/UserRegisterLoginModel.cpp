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
    if (email.trimmed().isEmpty() || pass.isEmpty())
        return refuse(SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("email"), email.trimmed());
    args.insert(QLatin1String("password"), pass);
    return signIn(QStringLiteral("session.login"), args);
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

void UserRegisterLoginModel::cleanup()
{
    UserModelBase::cleanup();
    m_delegate = nullptr;
}

qint32 UserRegisterLoginModel::signIn(const QString& op, const QJsonObject& args)
{
    RiZevadoRED* s = session();
    if (isCleanedUp())
        return SdkError::kInvalid;
    if (!s)
        return refuse(SdkError::kInvalid);
    return s->signIn(op, args, this,
        [this] { m_delegate->onUserLoginSuccess(); },
        [this](qint32 code, const QString& message) { m_delegate->onUserLoginFailed(code, message); });
}

qint32 UserRegisterLoginModel::refuse(qint32 code)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    deliver([this, code] { m_delegate->onUserLoginFailed(code, SdkError::messageForCode(code)); });
    return code;
}
