#include "service/Modules/SessionModule.h"

#include "service/Modules/SignInBrake.h"
#include "service/Stores/AccountStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Stores/ConnectionLog.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Stores/TokenStore.h"
#include "service/Wire/WireMessage.h"

#include <QDateTime>
#include <QTimer>

void SessionModule::install(ServiceCore&, ServiceDispatcher& d, HttpRoutes&)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("session.login"), A::Anyone, [this](const OpCall& call) { login(call); });
    d.add(QStringLiteral("session.login_sso"), A::Anyone, &SessionModule::loginSingleSignOn);
    d.add(QStringLiteral("session.register"), A::Anyone, &SessionModule::registerAccount);
    d.add(QStringLiteral("session.resume"), A::Anyone, &SessionModule::resume);
    d.add(QStringLiteral("session.logout"), A::SignedIn, &SessionModule::logout);
}

std::optional<std::pair<QString, QString>> SessionModule::credentials(const OpCall& call, const char* name, qsizetype nameLength,
                                                                      const char* secret, qsizetype secretLength)
{
    if (call.session()->isSignedIn()) {
        call.fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    const auto first = call.requireString(name, nameLength);
    const auto second = first ? call.requireString(secret, secretLength) : std::nullopt;
    if (!second)
        return std::nullopt;
    return std::pair{*first, *second};
}

void SessionModule::login(const OpCall& call)
{
    const auto given = credentials(call, "email", 320, "password", 1024);
    if (!given)
        return;
    const auto& [email, password] = *given;
    SignInBrake& brake = m_brake;
    if (brake.refuses(call.session()))
        return call.fail(ServiceError::kTooManyAttempts);
    const QObject* connection = call.session();
    // A slowed try waits on a timer before its password is looked at: the
    // service goes on serving others meanwhile.
    const int wait = brake.checking(email, connection);
    QTimer::singleShot(wait, &brake, [&brake, call, email, password, connection] {
        if (!call.session()) {
            brake.settled(email, connection);
            return;
        }
        // The password is hashed off this thread; other clients are answered meanwhile.
        call.core().accounts().verifyLater(email, password, [&brake, call, email, connection](std::optional<Account> account) {
            brake.settled(email, connection);
            if (!account) {
                brake.failed(email, call.session());
                if (call.session())
                    call.fail(ServiceError::kUnauthorized);
                return;
            }
            if (!call.session())
                return;
            if (call.session()->isSignedIn())
                return call.fail(ServiceError::kInvalid);
            brake.succeeded(email);
            admit(call, *account, QStringLiteral("signed_in"));
        });
    });
}

void SessionModule::loginSingleSignOn(const OpCall& call)
{
    const auto given = credentials(call, "user_id", 64, "token", 256);
    if (!given)
        return;
    const auto& [userId, token] = *given;
    if (!call.core().tokens().consumeSingleSignOn(userId, token))
        return call.fail(ServiceError::kUnauthorized);
    const std::optional<Account> account = call.core().accounts().byId(userId);
    if (!account)
        return call.fail(ServiceError::kUnauthorized);
    admit(call, *account, QStringLiteral("signed_in_sso"));
}

void SessionModule::registerAccount(const OpCall& call)
{
    const auto given = credentials(call, "email", 320, "password", 1024);
    if (!given)
        return;
    const auto& [email, password] = *given;
    const QString firstName = call.args().value(QLatin1String("first_name")).toString().left(256);
    const QString lastName = call.args().value(QLatin1String("last_name")).toString().left(256);
    if (email.trimmed().isEmpty() || password.isEmpty())
        return call.fail(ServiceError::kInvalid);
    if (call.core().accounts().byEmail(email))
        return call.fail(ServiceError::kConflict);
    const std::optional<Account> account = call.core().accounts().create(email, password, firstName, lastName);
    if (!account)
        return call.fail(ServiceError::kServiceError);
    admit(call, *account, QStringLiteral("registered"));
}

void SessionModule::admit(const OpCall& call, const Account& account, const QString& how, std::optional<QString> token)
{
    if (account.disabled)
        return call.fail(ServiceError::kForbidden, ServiceError::disabledAccount());
    const bool issued = !token;
    if (issued)
        token = call.core().tokens().issueSession(account.id, call.args().value(QLatin1String("app")).toString());
    if (token->isEmpty())
        return call.fail(ServiceError::kServiceError);
    call.session()->signIn(account.id, *token);
    call.core().connectionLog().record(account.id, how);
    QJsonObject result;
    result.insert(QLatin1String("user_id"), account.id);
    if (issued)
        result.insert(QLatin1String("token"), *token);
    result.insert(QLatin1String("user"), account.profileJson());
    // The user's pushes numbered above this are yet to come to this channel.
    result.insert(QLatin1String("push_seq"), double(call.core().pushes().latest(account.id)));
    call.answer(result);
}

void SessionModule::resume(const OpCall& call)
{
    const auto given = credentials(call, "user_id", 64, "token", 256);
    if (!given)
        return;
    const auto& [userId, token] = *given;
    const std::optional<QString> owner = call.core().tokens().sessionUser(token);
    const std::optional<Account> account = owner && *owner == userId ? call.core().accounts().byId(userId) : std::nullopt;
    if (!account)
        return call.fail(ServiceError::kUnauthorized);
    const QJsonValue after = call.args().value(QLatin1String("push_after"));
    if (!after.isUndefined() && (!after.isDouble() || after.toDouble() < 0 || after.toDouble() > 9007199254740991.0))
        return call.fail(ServiceError::kInvalid);
    // The session goes on: no new token.
    admit(call, *account, QStringLiteral("resumed"), token);
    if (after.isUndefined() || !call.session() || !call.session()->isSignedIn())
        return;
    // What was pushed while the client was away (or into the connection it
    // lost) follows the answer, oldest first, before anything new.
    const QList<PushLog::Entry> missed
        = call.core().pushes().since(account->id, qint64(after.toDouble()), QDateTime::currentMSecsSinceEpoch());
    for (const PushLog::Entry& e : missed)
        call.session()->send(e.text);
}

void SessionModule::logout(const OpCall& call)
{
    ClientSession* session = call.session();
    const QString token = session->token();
    call.core().tokens().revokeSession(token);
    call.core().connectionLog().record(session->userId(), QStringLiteral("logged_out"));
    call.answer();
    // The application and its web pages share one session: whichever signs
    // out, the others are ended with it, as a revoked session is.
    for (ClientSession* other : call.core().sessionsOf(session->userId()))
        if (other != session && other->token() == token) {
            other->send(WireMessage::event(QStringLiteral("session.revoked")));
            other->signOut();
        }
    session->signOut();
}
