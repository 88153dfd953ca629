#include "service/ProfileModule.h"

#include "service/AccountStore.h"
#include "service/ClientSession.h"
#include "service/OpCall.h"
#include "service/ServiceCore.h"
#include "service/ServiceError.h"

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
