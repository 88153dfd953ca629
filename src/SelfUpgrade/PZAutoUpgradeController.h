#pragma once
// When the self-upgrade runs: every 300 seconds a timer looks whether a day
// and a second have passed since the last check and then checks; a ready
// package is offered with Later and Install. A manual check shows a progress
// window, checks at once and installs a ready package without asking.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "SelfUpgrade/PZAutoUpgradeControllerDelegate.h"
#include "SelfUpgrade/PZUpgradeSessionDelegate.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class PZManualUpgradeProgressWindowController;
class PZUpgradeSession;
class PZUpgradeWarningWindowController;
class QTimer;

class PZAutoUpgradeController : public QObject, public PZUpgradeSessionDelegate {
    Q_OBJECT
public:
    static constexpr int kTimerIntervalMs = 300000;
    static constexpr uint32_t kCheckIntervalSeconds = 86401;
    using Clock = std::function<uint32_t()>;
    // Called on every new session before it is used.
    using SessionSetUp = std::function<void(PZUpgradeSession*)>;

    explicit PZAutoUpgradeController(Clock clock = Clock(), SessionSetUp setUp = SessionSetUp(),
                                     QObject* parent = nullptr);
    ~PZAutoUpgradeController() override;

    void setDelegate(PZAutoUpgradeControllerDelegate* delegate) { m_delegate = delegate; }
    uint32_t lastCount() const { return m_lastCount; }
    bool isManual() const { return m_isManual; }
    PZUpgradeSession* upgradeSession() const { return m_upgradeSession.get(); }
    QTimer* upgradeTimer() const { return m_upgradeTimer; }
    PZManualUpgradeProgressWindowController* manualUpgradeWindowController() const
    {
        return m_manualUpgradeWindowController.get();
    }
    PZUpgradeWarningWindowController* warnningWindowController() const { return m_warnningWindowController.get(); }

    void startAutoUpgrade();
    void killUpgradeTimer();
    void startManualUprgade();
    bool updatePackage(bool install);
    void upgradeTimeOut();
    void laterButtonClick();
    void installButtonClick();

    // PZUpgradeSessionDelegate
    void upgradeSessionWantsToInstallUpdate(PZUpgradeSession* session, const QString& version) override;
    void upgradeSessionNeedUpdate(PZUpgradeSession* session, bool needUpdate) override;
    void upgradeSessionDidFinishUpdate(PZUpgradeSession* session, bool finished) override;
    void upgradeSessionDidFailWithErrorCode(PZUpgradeSession* session, int code, const QString& description) override;
    void upgradeSessionDidChangeState(PZUpgradeSession* session, int state) override;
    void upgradeSessionDidChangeProgress(PZUpgradeSession* session, double fraction) override;

private:
    uint32_t now() const;
    void makeSession();
    void closeWarningWindow();
    void endManualCheck(const QString& message);

    Clock m_clock;
    SessionSetUp m_sessionSetUp;
    PZDelegatePointer<PZAutoUpgradeControllerDelegate> m_delegate;
    QTimer* m_upgradeTimer = nullptr;
    uint32_t m_lastCount = 0;
    bool m_isManual = false;
    std::unique_ptr<PZUpgradeSession> m_upgradeSession;
    std::unique_ptr<PZManualUpgradeProgressWindowController> m_manualUpgradeWindowController;
    std::unique_ptr<PZUpgradeWarningWindowController> m_warnningWindowController;
};
