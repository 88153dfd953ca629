#pragma once
// The hub's agent: the agent's settings over the application's defaults and
// the agent manager over them (one each for the run, made on first use), the
// set-up window, and the logout step that waits for the unregistration.
// The hub stays the manager's delegate and hands its reports on here.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class PZAgentInformation;
class PZAgentManager;
class PZAgentManagerDelegate;
class PZSetUpAgentWindowController;

class PZAppAgent {
public:
    // `temporaryFolder` names where the agent's previews and copies go.
    explicit PZAppAgent(std::function<QString()> temporaryFolder);
    ~PZAppAgent();
    PZAppAgent(const PZAppAgent&) = delete;
    PZAppAgent& operator=(const PZAppAgent&) = delete;

    PZAgentInformation* information() const;
    PZAgentManager* manager() const;

    // Signed in: the agent starts with its settings, or the set-up window asks for them.
    void startOrShowSetUp(PZAgentManagerDelegate* delegate);
    void closeSetUp();
    // Signed out: whatever the service still holds of the agent is the account's that went.
    void forgetAccount();
    // Unlinks this computer, then runs `then` whichever way that ends;
    // at once when it is not linked.
    void unregisterThen(PZAgentManagerDelegate* delegate, std::function<void()> then);
    // The unregistration ended: the waiting step runs.
    void unregistered();

private:
    std::function<QString()> m_temporaryFolder;
    mutable std::unique_ptr<PZAgentInformation> m_information;
    mutable std::unique_ptr<PZAgentManager> m_manager;
    QPointer<PZSetUpAgentWindowController> m_setUpWindowController;
    std::function<void()> m_afterUnregister;
};
