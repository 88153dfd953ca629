#include "Agent/PZAgentManager.h"

#include "Agent/PZAgentInformation.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZSystemInfo.h"
#include "Helpers/Utilities/UIDevice.h"
#include "SDK/QoAgentServeModel.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QSysInfo>

#include <mutex>

PZAgentManager* PZAgentManager::sharedInstance()
{
    static std::once_flag once;
    static PZAgentManager* instance = nullptr;
    std::call_once(once, [] { instance = new PZAgentManager(); });
    return instance;
}

PZAgentManager::PZAgentManager() = default;

PZAgentManager::~PZAgentManager()
{
    if (m_agentServerModel) {
        m_agentServerModel->cleanup();
        delete m_agentServerModel.data();
    }
}

QString PZAgentManager::agentUniqueIdForAddress(const QString& hardwareAddress)
{
    QString address = hardwareAddress;
    if (address.isEmpty()) {
        // No readable interface: a stand-in from the machine id keeps the id
        // stable across starts and of the same shape.
        const QByteArray machine = QSysInfo::machineUniqueId();
        address = QString::fromLatin1(QCryptographicHash::hash(machine.isEmpty() ? QByteArray("ravelo") : machine,
                                                               QCryptographicHash::Md5).toHex().left(12));
    }
    return QStringLiteral("QOAGENT") + address.toUpper();
}

QString PZAgentManager::agentUniqueId()
{
    return agentUniqueIdForAddress(UIDevice::macaddress());
}

void PZAgentManager::setDelegate(PZAgentManagerDelegate* delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsQObject = m_delegateObject != nullptr;
}

PZAgentManagerDelegate* PZAgentManager::delegate() const
{
    if (!m_delegate || (m_delegateIsQObject && m_delegateObject.isNull()))
        return nullptr;
    return m_delegate;
}

PZAgentManagerDelegate* PZAgentManager::answering(Report report) const
{
    PZAgentManagerDelegate* d = delegate();
    return d && d->respondsToAgentReport(report) ? d : nullptr;
}

void PZAgentManager::setText(QString& field, const QString& value)
{
    QMutexLocker lock(&m_fieldLock);
    field = value;
}

QString PZAgentManager::uniqueId() const
{
    QMutexLocker lock(&m_fieldLock);
    return m_uniqueId;
}

QString PZAgentManager::name() const
{
    QMutexLocker lock(&m_fieldLock);
    return m_name;
}

QString PZAgentManager::passcode() const
{
    QMutexLocker lock(&m_fieldLock);
    return m_passcode;
}

bool PZAgentManager::isRegistered() const
{
    return m_agentServerModel && m_agentServerModel->isRegistered();
}

bool PZAgentManager::isOnline() const
{
    return m_agentServerModel && m_agentServerModel->isOnline();
}

qint32 PZAgentManager::startAgentWithName(const QString& name, const QString& passcode, PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    setDelegate(delegate);
    const qint32 osType = osTypeCode();
    setText(m_uniqueId, agentUniqueId());
    setText(m_name, name);
    setText(m_passcode, passcode);
    if (!m_agentServerModel)
        m_agentServerModel = new QoAgentServeModel(this);
    return m_agentServerModel->startAgentWithUniqueId(uniqueId(), name, osType, passcode);
}

void PZAgentManager::updatePassward(const QString& passcode, PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    setDelegate(delegate);
    setText(m_passcode, passcode);
    if (m_agentServerModel)
        m_agentServerModel->setPasscode(passcode);
}

void PZAgentManager::updateName(const QString& name, PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    setDelegate(delegate);
    setText(m_name, name);
    if (m_agentServerModel)
        m_agentServerModel->setAgentName(name);
}

void PZAgentManager::stopAgentWithDelegate(PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    setDelegate(delegate);
    if (m_agentServerModel)
        m_agentServerModel->stopAgent();
}

void PZAgentManager::unregisterAgentWithDelegate(PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    setDelegate(delegate);
    if (!m_agentServerModel)
        return;
    if (m_agentServerModel->isOnline()) {
        QPointer<PZAgentManager> weak(this);
        m_unregisterBlock = [weak] {
            if (weak && weak->m_agentServerModel)
                weak->m_agentServerModel->unregisterAgent();
        };
        m_agentServerModel->stopAgent();
        return;
    }
    m_agentServerModel->unregisterAgent();
}

void PZAgentManager::persistIdentity()
{
    PZAgentInformation* info = PZAgentInformation::sharedInfomation();
    info->setPreferencesAgentName(name());
    info->setPreferencesAgentToken(uniqueId());
    info->setPreferencesPassCode(passcode());
    info->setPreferencesDisableAgent(false);
}

void PZAgentManager::runPendingUnregister()
{
    const std::function<void()> step = std::exchange(m_unregisterBlock, {});
    if (step)
        step();
}

void PZAgentManager::onRegisterSuccess()
{
    PZ_LOG_ENTRY();
    if (PZAgentManagerDelegate* d = answering(Report::RegisterSuccess)) {
        d->agentManagerRegisterSuccess(this, uniqueId());
        persistIdentity();
    }
}

void PZAgentManager::onRegisterFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(Report::RegisterFailed))
        d->agentManagerRegisterFailedWithMessage(this, code, message);
}

void PZAgentManager::onStartAgentSuccess()
{
    PZ_LOG_ENTRY();
    if (PZAgentManagerDelegate* d = answering(Report::StartAgentSuccess)) {
        d->agentManagerStartAgentSuccess(this, uniqueId());
        setDelegate(nullptr);
    }
    persistIdentity();
}

void PZAgentManager::onStartAgentFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(Report::StartAgentFailed)) {
        d->agentManagerStartAgentFailedWithMessage(this, code, message);
        setDelegate(nullptr);
    }
}

void PZAgentManager::onStopAgentSuccess()
{
    PZ_LOG_ENTRY();
    if (PZAgentManagerDelegate* d = answering(Report::StopAgentSuccess)) {
        d->agentManagerStopAgentSuccess(this, uniqueId());
        setDelegate(nullptr);
    }
    runPendingUnregister();
}

void PZAgentManager::onStopAgentFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(Report::StopAgentFailed)) {
        d->agentManagerStopAgentFailedWithMessage(this, code, message);
        setDelegate(nullptr);
    }
    runPendingUnregister();
}

void PZAgentManager::onUpdateSuccess()
{
    PZ_LOG_ENTRY();
    if (PZAgentManagerDelegate* d = answering(Report::UpdateSuccess)) {
        d->agentManagerUpdateSuccess(this, uniqueId());
        setDelegate(nullptr);
    }
    persistIdentity();
}

void PZAgentManager::onUpdateFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(Report::UpdateFailed)) {
        d->agentManagerUpdateFailedWithMessage(this, code, message);
        setDelegate(nullptr);
    }
}

void PZAgentManager::onUnregisterSuccess()
{
    PZ_LOG_ENTRY();
    if (m_agentServerModel) {
        m_agentServerModel->cleanup();
        m_agentServerModel->deleteLater();
        m_agentServerModel.clear();
    }
    setText(m_uniqueId, QString());
    setText(m_name, QString());
    PZAgentInformation* info = PZAgentInformation::sharedInfomation();
    info->remPreferencesAgentName();
    info->remPreferencesAgentToken();
    info->remPreferencesPassCode();
    info->remPreferencesFolders();
    info->setPreferencesDisableAgent(true);
    if (PZAgentManagerDelegate* d = answering(Report::UnregisterAgentSuccess))
        d->agentManagerUnregisterAgentSuccess(this, uniqueId());
}

void PZAgentManager::onUnregisterFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(Report::UnregisterAgentFailed))
        d->agentManagerUnregisterAgentFailedWithMessage(this, code, message);
}
