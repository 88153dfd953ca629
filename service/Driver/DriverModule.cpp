/*
 * Lets a test driver steer the running service: make accounts, hand out sign-on tokens, provoke
 * faults, cut connections and read back logs. An operation first reads its arguments and returns
 * early when one is unusable, then acts on the stores, faults or sessions reached through
 * call.core() and answers. The install method ties the operations to their wire names, all with
 * Control access.
 */
#include "service/Driver/DriverModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Driver/DriverArgs.h"
#include "service/Wire/ClientSession.h"
#include "service/Stores/ConnectionLog.h"
#include "service/Stores/CrashReportStore.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Stores/TokenStore.h"
#include "service/Wire/WireMessage.h"

#include <QJsonArray>
#include <QTimer>

namespace {
constexpr qint64 kSingleSignOnLifetimeMs = 5 * 60 * 1000;
constexpr qint64 kMaxPad = 64 * 1024 * 1024;

using DriverArgs::userArg;

void createAccount(const OpCall& call)
{
    const auto email = call.requireString("email", 320);
    if (!email)
        return;
    const auto password = call.optionalString("password");
    const auto first = call.optionalString("first_name", 200);
    const auto last = call.optionalString("last_name", 200);
    if (!password || !first || !last)
        return;
    const std::optional<Account> account = call.core().accounts().create(*email, *password, *first, *last);
    if (!account)
        return call.fail(ServiceError::kConflict);
    // A second step, because create() takes no such flag. A missing or non-boolean value reads as
    // false and leaves the account as created.
    if (call.args().value(QLatin1String("disabled")).toBool())
        call.core().accounts().setDisabled(account->id, true);
    QJsonObject result;
    result.insert(QLatin1String("user_id"), account->id);
    call.answer(result);
}

void issueSingleSignOn(const OpCall& call)
{
    const auto userId = userArg(call, "user_id");
    if (!userId)
        return;
    QJsonObject result;
    result.insert(QLatin1String("token"), call.core().tokens().issueSingleSignOn(*userId, kSingleSignOnLifetimeMs));
    call.answer(result);
}

void revokeSessions(const OpCall& call)
{
    const auto userId = userArg(call, "user_id");
    if (!userId)
        return;
    // Tokens are revoked before the live sessions hear of it, so a client reacting to the event at
    // once finds the revocation already made. The answer carries the token store's count, not the
    // number of connections signed out.
    const int revoked = call.core().tokens().revokeSessionsOfUser(*userId);
    for (ClientSession* s : call.core().sessionsOf(*userId)) {
        // The event has to go out while the session is still signed in as this user, so it comes
        // before signOut().
        s->send(WireMessage::event(QStringLiteral("session.revoked")));
        s->signOut();
    }
    call.core().connectionLog().record(*userId, QStringLiteral("revoked"));
    QJsonObject result;
    result.insert(QLatin1String("revoked"), revoked);
    call.answer(result);
}

void armFault(const OpCall& call)
{
    const auto op = call.requireString("op", WireMessage::kMaxOpLength);
    const auto kind = call.optionalString("kind", 16);
    const auto message = call.optionalString("message");
    if (!op || !kind || !message)
        return;
    ServiceFaults::Fault fault;
    // Leaving out the kind means "fail". The code falls back to kServiceError when it is missing
    // or not a whole number.
    if (kind->isEmpty() || *kind == QLatin1String("fail")) {
        fault.kind = ServiceFaults::Fault::Kind::Fail;
        fault.code = call.args().value(QLatin1String("code")).toInt(ServiceError::kServiceError);
        fault.message = *message;
    } else if (*kind == QLatin1String("delay")) {
        fault.kind = ServiceFaults::Fault::Kind::Delay;
        // Clamped to 0 through 600000 ms, which is ten minutes: 700000 becomes 600000, while -5 or
        // a missing value becomes 0.
        fault.delayMs = qBound(0, call.args().value(QLatin1String("ms")).toInt(), 600000);
    } else if (*kind == QLatin1String("hold")) {
        fault.kind = ServiceFaults::Fault::Kind::Hold;
    } else if (*kind == QLatin1String("pace")) {
        // A pace is a setting of its own and not an armed fault, so this branch answers and
        // returns before arm() is reached.
        call.core().faults().pace(*op, qBound(0, call.args().value(QLatin1String("ms")).toInt(), 600000));
        return call.answer();
    } else {
        return call.fail(ServiceError::kInvalid);
    }
    call.core().faults().arm(*op, fault);
    call.answer();
}

void dropConnections(const OpCall& call)
{
    const auto userId = DriverArgs::optionalUserArg(call, "user_id");
    if (!userId)
        return;
    // An empty id selects the connections of all users. The role test keeps sessions that aren't
    // clients out of the list, and gathering them first gives the count for the answer before
    // anything is closed.
    QList<ClientSession*> targets;
    for (ClientSession* s : call.core().sessions())
        if (s->role() == ClientSession::Role::Client && (userId->isEmpty() || s->userId() == *userId))
            targets.append(s);
    QJsonObject result;
    result.insert(QLatin1String("dropped"), int(targets.size()));
    call.answer(result);
    // After the answer is on its way: the driver's own channel stays.
    for (ClientSession* s : targets)
        s->close();
}

void sendRaw(const OpCall& call)
{
    const auto userId = userArg(call, "user_id");
    // The text is read only once the user is known, so a call that already failed on the user
    // isn't failed again on the text.
    const auto text = userId ? call.optionalString("text", 1024 * 1024) : std::nullopt;
    if (!userId || !text)
        return;
    // A missing pad reads as 0. The limit of 64 MiB applies to the padding alone, as the text has
    // its own limit. With text "{}" and pad 3, five bytes are sent.
    const qint64 pad = call.args().value(QLatin1String("pad")).toInteger();
    if (pad < 0 || pad > kMaxPad)
        return call.fail(ServiceError::kInvalid);
    // Padding with spaces keeps valid JSON valid, so only its size can be wrong.
    const QByteArray bytes = text->toUtf8() + QByteArray(pad, ' ');
    QJsonObject result;
    result.insert(QLatin1String("sent"), call.core().sendToUser(*userId, bytes));
    call.answer(result);
}

void setCap(const OpCall& call)
{
    const auto userId = userArg(call, "user_id");
    if (!userId)
        return;
    const QJsonValue size = call.args().value(QLatin1String("client_max_body_size"));
    // A missing value or a number given as text is refused too, since neither is a JSON number.
    // Zero is accepted, and a fraction is cut off by the cast, so 1.9 is stored as 1.
    if (!size.isDouble() || size.toDouble() < 0)
        return call.fail(ServiceError::kInvalid);
    call.core().accounts().setMaxBodySize(*userId, qint64(size.toDouble()));
    call.answer();
}
}

void DriverModule::install(ServiceCore&, ServiceDispatcher& d, HttpRoutes&)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("driver.createAccount"), A::Control, &createAccount);
    d.add(QStringLiteral("driver.issueSsoToken"), A::Control, &issueSingleSignOn);
    d.add(QStringLiteral("driver.revokeSessions"), A::Control, &revokeSessions);
    d.add(QStringLiteral("driver.armFault"), A::Control, &armFault);
    d.add(QStringLiteral("driver.dropConnections"), A::Control, &dropConnections);
    d.add(QStringLiteral("driver.sendRaw"), A::Control, &sendRaw);
    d.add(QStringLiteral("driver.setCap"), A::Control, &setCap);
    d.add(QStringLiteral("driver.crashReports"), A::Control, [](const OpCall& call) {
        QJsonObject result;
        result.insert(QLatin1String("reports"), call.core().crashReports().list());
        call.answer(result);
    });
    d.add(QStringLiteral("driver.connectionEvents"), A::Control, [](const OpCall& call) {
        const auto userId = userArg(call, "user_id");
        if (!userId)
            return;
        QJsonObject result;
        result.insert(QLatin1String("events"), call.core().connectionLog().list(*userId));
        call.answer(result);
    });
}
