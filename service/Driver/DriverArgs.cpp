/*
 * Turns an id or e-mail in a call's arguments into the account's id, so operations need to handle
 * ids only. A single user that can't be resolved fails the call here, while a list just leaves out
 * entries it can't match.
 */
#include "service/Driver/DriverArgs.h"

#include "service/Core/ServiceCore.h"
#include "service/Stores/AccountStore.h"
#include "service/Core/OpCall.h"
#include "service/Wire/ServiceError.h"

#include <QJsonArray>

namespace {
constexpr qsizetype kMaxUserArg = 320;
}

std::optional<QString> DriverArgs::userArg(const OpCall& call, const char* key)
{
    const auto value = call.requireString(key, kMaxUserArg);
    if (!value)
        return std::nullopt;
    const std::optional<Account> a = call.core().accounts().byIdOrEmail(*value);
    if (!a) {
        call.fail(ServiceError::kNotFound);
        return std::nullopt;
    }
    return a->id;
}

std::optional<QString> DriverArgs::optionalUserArg(const OpCall& call, const char* key)
{
    const auto value = call.optionalString(key, kMaxUserArg);
    if (!value || value->isEmpty())
        return value;
    // Reads the key again so that the lookup and the not-found answer stay in userArg alone.
    return userArg(call, key);
}

QStringList DriverArgs::userList(const OpCall& call, const char* key)
{
    // A missing key or another JSON type gives an empty list, not an error. Order and repeats are
    // kept.
    const QJsonValue v = call.args().value(QLatin1String(key));
    QStringList raw;
    if (v.isArray())
        for (const QJsonValue& item : v.toArray())
            raw.append(item.toString());
    else if (v.isString())
        raw = v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& item : raw)
        if (const std::optional<Account> a = call.core().accounts().byIdOrEmail(item.trimmed()))
            out.append(a->id);
    return out;
}
