/*
 * Makes the agent's settings and manager on first use and steers them through sign-in, sign-out
 * and logout. Sign-in starts the agent when a token and a name are stored, and otherwise opens the
 * set-up window unless the agent is disabled or its settings are unreadable. Logout stores a step
 * in unregisterThen, which unregistered() runs once the hub passes the manager's report on.
 */
#include "App/PZAppAgent.h"

#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "Agent/PZSetUpAgentWindowController.h"
#include "Platform/UserDefaults.h"

PZAppAgent::PZAppAgent(std::function<QString()> temporaryFolder)
    : m_temporaryFolder(std::move(temporaryFolder))
{
}

PZAppAgent::~PZAppAgent()
{
    // The window was given plain pointers to both objects and the manager one to the settings, so
    // they go in this order.
    delete m_setUpWindowController;
    m_manager.reset();
    m_information.reset();
}

PZAgentInformation* PZAppAgent::information() const
{
    if (!m_information)
        m_information = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
    return m_information.get();
}

PZAgentManager* PZAppAgent::manager() const
{
    if (!m_manager) {
        m_manager = std::make_unique<PZAgentManager>(information());
        m_manager->setTemporaryFolderSource(m_temporaryFolder);
    }
    return m_manager.get();
}

void PZAppAgent::startOrShowSetUp(PZAgentManagerDelegate* delegate)
{
    PZAgentInformation* info = information();
    const QString token = info->getPreferencesAgentToken();
    const QString name = info->getPreferencesAgentName();
    if (!token.isEmpty() && !name.isEmpty()) {
        manager()->startAgentWithName(name, info->getPreferencesPassCode(), delegate);
        return;
    }
    // Settings that cannot be read hold a registration of their own: none is made over it.
    if (info->disableAgent() || info->settingsUnreadable())
        return;
    if (m_setUpWindowController)
        m_setUpWindowController->deleteLater();
    m_setUpWindowController = new PZSetUpAgentWindowController(manager(), information());
    m_setUpWindowController->showWindow();
}

void PZAppAgent::closeSetUp()
{
    if (m_setUpWindowController)
        m_setUpWindowController->deleteLater();
}

void PZAppAgent::forgetAccount()
{
    // A manager is not made just to forget a session, but the stored settings are cleared either
    // way.
    if (m_manager)
        m_manager->forgetSession();
    information()->clearAll();
}

void PZAppAgent::unregisterThen(PZAgentManagerDelegate* delegate, std::function<void()> then)
{
    PZAgentManager* agent = manager();
    if (!agent->isRegistered()) {
        // Not registered, there is no unregistration to wait for, so the step runs before this
        // call returns.
        then();
        return;
    }
    m_afterUnregister = std::move(then);
    agent->unregisterAgentWithDelegate(delegate);
}

void PZAppAgent::unregistered()
{
    if (m_afterUnregister)
        m_afterUnregister();
}
