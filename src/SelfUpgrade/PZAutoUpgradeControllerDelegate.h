/*
 * The callbacks through which an upgrade controller reports to its owner whether an update is
 * needed, or why an upgrade failed.
 */
#pragma once
#include <QString>

class PZAutoUpgradeController;

class PZAutoUpgradeControllerDelegate {
public:
    virtual ~PZAutoUpgradeControllerDelegate() = default;
    virtual void autoUpgradeControllerNeedUpdate(PZAutoUpgradeController* controller, bool needUpdate) = 0;
    virtual void autoUpgradeControllerUpgradeFailed(PZAutoUpgradeController* controller, const QString& description) = 0;
};
