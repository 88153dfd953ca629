#pragma once
// Drives the SDK's agent server model: starts this computer as the user's
// agent, changes its name and access code, stops and unregisters it, keeps
// its identity in the settings store as the SDK reports success, and tells
// one delegate at a time.
#include "Agent/PZAgentManagerDelegate.h"
#include "SDK/QoAgentServeModelDelegate.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QoAgentServeModel;

class PZAgentManager : public QObject, public QoAgentServeModelDelegate {
    Q_OBJECT
public:
    static PZAgentManager* sharedInstance();
    PZAgentManager();
    ~PZAgentManager() override;

    // "QOAGENT" and the hardware address as 12 upper-case hex digits.
    static QString agentUniqueId();
    static QString agentUniqueIdForAddress(const QString& hardwareAddress);

    qint32 startAgentWithName(const QString& name, const QString& passcode, PZAgentManagerDelegate* delegate);
    void updatePassward(const QString& passcode, PZAgentManagerDelegate* delegate);
    void updateName(const QString& name, PZAgentManagerDelegate* delegate);
    void stopAgentWithDelegate(PZAgentManagerDelegate* delegate);
    void unregisterAgentWithDelegate(PZAgentManagerDelegate* delegate);

    bool isRegistered() const;
    bool isOnline() const;
    QString uniqueId() const;
    QString name() const;
    QString passcode() const;
    PZAgentManagerDelegate* delegate() const;

    void onRegisterSuccess() override;
    void onRegisterFailed(qint32 code, const QString& message) override;
    void onStartAgentSuccess() override;
    void onStartAgentFailed(qint32 code, const QString& message) override;
    void onStopAgentSuccess() override;
    void onStopAgentFailed(qint32 code, const QString& message) override;
    void onUpdateSuccess() override;
    void onUpdateFailed(qint32 code, const QString& message) override;
    void onUnregisterSuccess() override;
    void onUnregisterFailed(qint32 code, const QString& message) override;

private:
    using Report = PZAgentManagerDelegate::Report;
    void setDelegate(PZAgentManagerDelegate* delegate);
    // The delegate when it is still there and answers `report`.
    PZAgentManagerDelegate* answering(Report report) const;
    void persistIdentity();
    void setText(QString& field, const QString& value);
    void runPendingUnregister();

    mutable QMutex m_fieldLock;
    QString m_uniqueId;
    QString m_name;
    QString m_passcode;
    PZAgentManagerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsQObject = false;
    QPointer<QoAgentServeModel> m_agentServerModel;
    std::function<void()> m_unregisterBlock;
};
