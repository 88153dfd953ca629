/*
 * Signs clients in by password, single sign-on token, registration or a kept session token, and
 * signs them out. Each way in checks its own proof and ends in admit, which signs the session in
 * and builds the answer. The password way runs in stages: SignInBrake gives a wait, a timer runs
 * it out, the password is verified off the thread, and a callback settles the try and admits. The
 * connection may close between stages, so the later ones check call.session() before they answer.
 */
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
    // Only login needs the module itself, for the brake it shares between tries; the other
    // handlers keep nothing.
    d.add(QStringLiteral("session.login"), A::Anyone, [this](const OpCall& call) { login(call); });
    d.add(QStringLiteral("session.login_sso"), A::Anyone, &SessionModule::loginSingleSignOn);
    d.add(QStringLiteral("session.register"), A::Anyone, &SessionModule::registerAccount);
    d.add(QStringLiteral("session.resume"), A::Anyone, &SessionModule::resume);
    d.add(QStringLiteral("session.logout"), A::SignedIn, &SessionModule::logout);
}

std::optional<std::pair<QString, QString>> SessionModule::credentials(const OpCall& call, const char* name, qsizetype nameLength,
                                                                      const char* secret, qsizetype secretLength)
{
    // Every way in that reads its arguments here refuses a session that is signed in already, so
    // an account is never swapped under a live session.
    if (call.session()->isSignedIn()) {
        call.fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    const auto first = call.requireString(name, nameLength);
    // Empty when either argument fails, so one test covers both.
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
    const std::optional<QString> device = call.optionalString("device", 256);
    if (!device)
        return;
    SignInBrake& brake = m_brake;
    // Asked before the account is looked up or the password is hashed, so a refused try costs
    // little.
    if (brake.refuses(call.session()))
        return call.fail(ServiceError::kTooManyAttempts);
    // Kept because call.session() is null once the connection has gone, while the brake must still
    // be told whose try has ended.
    const QObject* connection = call.session();
    // A device that signed in to this account before is not held up by the
    // guesses at it: its try goes ahead of the account's queue.
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    const std::optional<Account> claimed = device->isEmpty() ? std::nullopt : call.core().accounts().byEmail(email);
    // All three must hold: the email has an account, the device's proof belongs to that account,
    // and the brake still trusts the device. Otherwise the try is queued under the email.
    const bool known = claimed && call.core().tokens().isDeviceProofOf(*device, claimed->id, at) && brake.trusts(*device);
    // A slowed try waits on a timer before its password is looked at: the
    // service goes on serving others meanwhile.
    const int wait = known ? brake.checkingKnown(*device, connection) : brake.checking(email, connection);
    if (wait > 0)
        call.session()->send(WireMessage::event(QStringLiteral("session.slowed"), {{QStringLiteral("wait_ms"), wait}}));
    const QString proof = known ? *device : QString();
    // Undoes the checking call above on the same queue it was made on, the device's or the
    // email's. It must run once on each path: in the timer when the client has left, otherwise
    // when the password has been verified.
    auto settle = [&brake, email, proof, connection] {
        if (proof.isEmpty())
            brake.settled(email, connection);
        else
            brake.settledKnown(proof, connection);
    };
    // Even a wait of 0 goes through the event loop. The brake is the timer's context object, so
    // the lambda does not run if the brake is destroyed first. The other values are captured as
    // copies because this method has returned by then.
    QTimer::singleShot(wait, &brake, [&brake, call, email, password, proof, connection, settle] {
        if (!call.session()) {
            settle();
            return;
        }
        // The password is hashed off this thread; other clients are answered meanwhile.
        call.core().accounts().verifyLater(email, password, [&brake, call, email, proof, settle](std::optional<Account> account) {
            settle();
            if (!account) {
                // A wrong password is counted even when the client has already gone; only the
                // answer needs the session.
                if (proof.isEmpty())
                    brake.failed(email, call.session());
                else
                    brake.failedKnown(proof, call.session());
                if (call.session())
                    call.fail(ServiceError::kUnauthorized);
                return;
            }
            if (!call.session())
                return;
            // Another sign-in on this connection may have finished while the password was being
            // verified; the later one must not replace it.
            if (call.session()->isSignedIn())
                return call.fail(ServiceError::kInvalid);
            if (proof.isEmpty())
                brake.succeeded(email);
            else
                brake.succeededKnown(proof);
            // An empty proof makes admit issue a new one, and a filled one is marked as used.
            admit(call, *account, QStringLiteral("signed_in"), std::nullopt, proof);
        });
    });
}

void SessionModule::loginSingleSignOn(const OpCall& call)
{
    const auto given = credentials(call, "user_id", 64, "token", 256);
    if (!given)
        return;
    const auto& [userId, token] = *given;
    // The token is consumed before the account is read. A bad token and a missing account get the
    // same answer.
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
    // The names are optional: a missing one is empty, and one over 256 characters is cut, not
    // refused.
    const QString firstName = call.args().value(QLatin1String("first_name")).toString().left(256);
    const QString lastName = call.args().value(QLatin1String("last_name")).toString().left(256);
    if (email.trimmed().isEmpty() || password.isEmpty())
        return call.fail(ServiceError::kInvalid);
    // Checked apart from create so that an address in use is answered as a conflict and not as a
    // service error.
    if (call.core().accounts().byEmail(email))
        return call.fail(ServiceError::kConflict);
    const std::optional<Account> account = call.core().accounts().create(email, password, firstName, lastName);
    if (!account)
        return call.fail(ServiceError::kServiceError);
    admit(call, *account, QStringLiteral("registered"), std::nullopt, QString());
}

void SessionModule::admit(const OpCall& call, const Account& account, const QString& how, std::optional<QString> token,
                          std::optional<QString> deviceProof)
{
    // Every way in passes here, so this one check covers them all, before a token or device proof
    // is made.
    if (account.disabled)
        return call.fail(ServiceError::kForbidden, ServiceError::disabledAccount());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // No value means device proofs play no part, as for single sign-on and resume. An empty one
    // asks for a new proof, and a filled one has its use recorded.
    if (deviceProof && deviceProof->isEmpty())
        deviceProof = call.core().tokens().issueDeviceProof(account.id, now);
    else if (deviceProof)
        call.core().tokens().deviceProofUsed(*deviceProof, now);
    // Only resume brings its token along; the client holds it already, so the answer leaves it
    // out.
    const bool issued = !token;
    if (issued)
        token = call.core().tokens().issueSession(account.id, call.args().value(QLatin1String("app")).toString());
    // Without a session token the sign-in fails, whereas a device proof that could not be made is
    // merely left out of the answer.
    if (token->isEmpty())
        return call.fail(ServiceError::kServiceError);
    call.session()->signIn(account.id, *token);
    call.core().connectionLog().record(account.id, how);
    QJsonObject result;
    result.insert(QLatin1String("user_id"), account.id);
    if (issued)
        result.insert(QLatin1String("token"), *token);
    result.insert(QLatin1String("user"), account.profileJson());
    if (deviceProof && !deviceProof->isEmpty())
        result.insert(QLatin1String("device_token"), *deviceProof);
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
    // The token must belong to the user named in the call. An unknown token, another user's token
    // and a missing account are all answered alike.
    const std::optional<Account> account = owner && *owner == userId ? call.core().accounts().byId(userId) : std::nullopt;
    if (!account)
        return call.fail(ServiceError::kUnauthorized);
    const QJsonValue after = call.args().value(QLatin1String("push_after"));
    // 9007199254740991 is 2^53 - 1; up to there a double holds each whole number exactly, and the
    // cast below stays in range. Checked before admit, so a bad value leaves the session signed
    // out.
    if (!after.isUndefined() && (!after.isDouble() || after.toDouble() < 0 || after.toDouble() > 9007199254740991.0))
        return call.fail(ServiceError::kInvalid);
    // The session goes on: no new token.
    admit(call, *account, QStringLiteral("resumed"), token);
    // admit returns nothing and may have refused, for a disabled account say, so the session
    // itself tells whether to go on.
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
    // Revoked before anyone is told, so the token is no longer good by the time the other
    // connections hear of it.
    call.core().tokens().revokeSession(token);
    call.core().connectionLog().record(session->userId(), QStringLiteral("logged_out"));
    call.answer();
    // The application and its web pages share one session: whichever signs
    // out, the others are ended with it, as a revoked session is.
    for (ClientSession* other : call.core().sessionsOf(session->userId()))
        if (other != session && other->token() == token) {
            // The event goes out while that session is still signed in. Sessions of the same user
            // under another token are left alone.
            other->send(WireMessage::event(QStringLiteral("session.revoked")));
            other->signOut();
        }
    // Last, because the log entry and the search for the other sessions both read the user from
    // this session.
    session->signOut();
}
