/*
 * Callbacks through which an upgrade session reports to whoever implements them. The install,
 * need-update and finish callbacks are pure virtual, so an implementer must answer them. Failure,
 * state and progress have bodies that do nothing, so those events pass silently unless overridden.
 */
#pragma once
#include <QString>

class PZUpgradeSession;

class PZUpgradeSessionDelegate {
public:
    virtual ~PZUpgradeSessionDelegate() = default;
    virtual void upgradeSessionWantsToInstallUpdate(PZUpgradeSession* session, const QString& version) = 0;
    virtual void upgradeSessionNeedUpdate(PZUpgradeSession* session, bool needUpdate) = 0;
    virtual void upgradeSessionDidFinishUpdate(PZUpgradeSession* session, bool finished) = 0;
    virtual void upgradeSessionDidFailWithErrorCode(PZUpgradeSession* session, int code, const QString& description)
    {
        Q_UNUSED(session);
        Q_UNUSED(code);
        Q_UNUSED(description);
    }
    virtual void upgradeSessionDidChangeState(PZUpgradeSession* session, int state)
    {
        Q_UNUSED(session);
        Q_UNUSED(state);
    }
    virtual void upgradeSessionDidChangeProgress(PZUpgradeSession* session, double fraction)
    {
        Q_UNUSED(session);
        Q_UNUSED(fraction);
    }
};
