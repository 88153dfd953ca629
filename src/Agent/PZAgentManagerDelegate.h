/*
 * Declares the callbacks through which a manager tells an observer how its operations ended, plus
 * a query for which of them the observer handles. Registering, starting, stopping, updating and
 * unregistering each have a success and a failure value in Report, and one method for each value.
 * Nothing in the code ties a value to its method, so an override and the answer of the query have
 * to be kept in step by hand.
 */
#pragma once
// Reports of the agent manager. Every report is optional; the manager sends
// one only when respondsToAgentReport() names it, and whether a delegate
// answers changes what the manager does next (see PZAgentManager).
#include <QString>

class PZAgentManager;

class PZAgentManagerDelegate {
public:
    enum class Report {
        RegisterSuccess,
        RegisterFailed,
        StartAgentSuccess,
        StartAgentFailed,
        StopAgentSuccess,
        StopAgentFailed,
        UpdateSuccess,
        UpdateFailed,
        UnregisterAgentSuccess,
        UnregisterAgentFailed,
    };

    // Virtual, so that deleting a delegate through a pointer to this interface runs the destructor
    // of the derived class.
    virtual ~PZAgentManagerDelegate() = default;

    // Which reports this delegate answers; none unless it says so.
    virtual bool respondsToAgentReport(Report report) const
    {
        Q_UNUSED(report);
        // With this default, overriding a report method alone is not enough: the subclass must
        // also return true here for the matching value.
        return false;
    }

    // The bodies are empty rather than pure virtual, so a subclass overrides just the reports it
    // handles. Success methods carry the agent's id, failure methods a code and a message.
    virtual void agentManagerRegisterSuccess(PZAgentManager* manager, const QString& agentId)
    {
        Q_UNUSED(manager);
        Q_UNUSED(agentId);
    }
    virtual void agentManagerRegisterFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message)
    {
        Q_UNUSED(manager);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void agentManagerStartAgentSuccess(PZAgentManager* manager, const QString& agentId)
    {
        Q_UNUSED(manager);
        Q_UNUSED(agentId);
    }
    virtual void agentManagerStartAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message)
    {
        Q_UNUSED(manager);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void agentManagerStopAgentSuccess(PZAgentManager* manager, const QString& agentId)
    {
        Q_UNUSED(manager);
        Q_UNUSED(agentId);
    }
    virtual void agentManagerStopAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message)
    {
        Q_UNUSED(manager);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void agentManagerUpdateSuccess(PZAgentManager* manager, const QString& agentId)
    {
        Q_UNUSED(manager);
        Q_UNUSED(agentId);
    }
    virtual void agentManagerUpdateFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message)
    {
        Q_UNUSED(manager);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void agentManagerUnregisterAgentSuccess(PZAgentManager* manager, const QString& agentId)
    {
        Q_UNUSED(manager);
        Q_UNUSED(agentId);
    }
    virtual void agentManagerUnregisterAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message)
    {
        Q_UNUSED(manager);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
};
