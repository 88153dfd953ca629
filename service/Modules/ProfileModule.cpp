/*
 * Answers with the caller's own profile and cap. The user is taken from the session and not from
 * an argument, so a client cannot ask about someone else.
 */
#include "service/Modules/ProfileModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"

void ProfileModule::install(ServiceCore&, ServiceDispatcher& d, HttpRoutes&)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("user.profile"), A::SignedIn, [](const OpCall& call) {
        // Nearly every client asks this again and again: the kept text, not a new object.
        const QByteArray profile = call.core().accounts().profileText(call.session()->userId());
        if (profile.isEmpty())
            return call.fail(ServiceError::kNotFound);
        // The kept text is JSON already, so it is wrapped by hand: {"a":1} becomes
        // {"user":{"a":1}}. The extra 1 in the reserve is for the closing brace.
        static constexpr QByteArrayView head = "{\"user\":";
        QByteArray result;
        result.reserve(head.size() + profile.size() + 1);
        result += head;
        result += profile;
        result += '}';
        call.answerText(result);
    });
    d.add(QStringLiteral("user.cap"), A::SignedIn, [](const OpCall& call) {
        const std::optional<Account> account = call.core().accounts().byId(call.session()->userId());
        if (!account)
            return call.fail(ServiceError::kNotFound);
        QJsonObject cap;
        // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53.
        cap.insert(QLatin1String("client_max_body_size"), double(account->maxBodySize));
        QJsonObject result;
        result.insert(QLatin1String("cap"), cap);
        call.answer(result);
    });
}
