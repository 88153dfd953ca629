#include "service/Modules/ProfileModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Wire/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"

void ProfileModule::install(ServiceCore&, ServiceDispatcher& d)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("user.profile"), A::SignedIn, [](const OpCall& call) {
        const std::optional<Account> account = call.core().accounts().byId(call.session()->userId());
        if (!account)
            return call.fail(ServiceError::kNotFound);
        QJsonObject result;
        result.insert(QLatin1String("user"), account->profileJson());
        call.answer(result);
    });
    d.add(QStringLiteral("user.cap"), A::SignedIn, [](const OpCall& call) {
        const std::optional<Account> account = call.core().accounts().byId(call.session()->userId());
        if (!account)
            return call.fail(ServiceError::kNotFound);
        QJsonObject cap;
        cap.insert(QLatin1String("client_max_body_size"), double(account->maxBodySize));
        QJsonObject result;
        result.insert(QLatin1String("cap"), cap);
        call.answer(result);
    });
}
