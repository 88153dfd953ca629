#include "service/ServiceAssembly.h"

#include "service/Modules/AccountProviderModule.h"
#include "service/Modules/AgentModule.h"
#include "service/Modules/BoardModule.h"
#include "service/Modules/ClientFilesModule.h"
#include "service/Driver/ConversationDriverModule.h"
#include "service/Modules/CrashReportModule.h"
#include "service/Driver/DemoSeed.h"
#include "service/Driver/DriverModule.h"
#include "service/Modules/PictureModule.h"
#include "service/Modules/ProfileModule.h"
#include "service/Modules/SearchModule.h"
#include "service/Modules/SessionModule.h"
#include "service/Modules/SingleSignOnPageModule.h"
#include "service/Modules/UploadModule.h"
#include "service/Modules/WebClientModule.h"
#include "service/Stores/AccountStore.h"
#include "service/Wire/ServiceLog.h"

ServiceAssembly::ServiceAssembly(Options options)
    : m_options(std::move(options))
    , m_signInBrake(m_options.signInBrake)
    , m_core(std::make_unique<ServiceCore>(m_options))
{
}

ServiceAssembly::~ServiceAssembly()
{
    // Clients first, while the modules that serve them are still there; the
    // routes and modules then go before the stores they hold on to.
    m_core->endSessions();
    m_routes = HttpRoutes();
    m_modules.clear();
}

bool ServiceAssembly::start(QString* error)
{
    if (!m_core->start(error))
        return false;
    seedDemoAccount();

    // Each capability in its own module; new capabilities add one line here.
    m_modules.push_back(std::make_unique<SessionModule>(m_signInBrake));
    m_modules.push_back(std::make_unique<ProfileModule>());
    m_modules.push_back(std::make_unique<CrashReportModule>());
    m_modules.push_back(std::make_unique<SingleSignOnPageModule>(m_signInBrake));
    m_modules.push_back(std::make_unique<AccountProviderModule>(m_signInBrake));
    m_modules.push_back(std::make_unique<UploadModule>());
    m_modules.push_back(std::make_unique<PictureModule>());
    m_modules.push_back(std::make_unique<ClientFilesModule>());
    m_modules.push_back(std::make_unique<BoardModule>());
    m_modules.push_back(std::make_unique<SearchModule>());
    m_modules.push_back(std::make_unique<WebClientModule>());
    m_modules.push_back(std::make_unique<AgentModule>());
    if (m_options.testControl)
        m_modules.push_back(std::make_unique<DriverModule>());
    if (m_options.testControl)
        m_modules.push_back(std::make_unique<ConversationDriverModule>());
    for (const auto& module : m_modules)
        module->install(*m_core, m_core->dispatcher(), m_routes);
    return true;
}

void ServiceAssembly::seedDemoAccount()
{
    AccountStore& accounts = m_core->accounts();
    const QString email = QString::fromLatin1(kDemoEmail);
    std::optional<Account> demo = accounts.byEmail(email);
    const bool fresh = !demo;
    if (!demo)
        demo = accounts.create(email, QString(), QStringLiteral("Demo"), QStringLiteral("User"));
    if (!demo)
        return;
    if (fresh)
        DemoSeed(*m_core).fill(demo->id);
    // The password is a setting of this run: without one, nobody signs in as demo.
    accounts.setPassword(demo->id, m_options.demoPassword);
    if (m_options.demoPassword.isEmpty())
        ServiceLog::write(QStringLiteral("warning: no demo password given (--demo-password or RAVELO_DEMO_PASSWORD); the demo account cannot sign in"));
}
