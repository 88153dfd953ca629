/*
 * Runs the agent's life through one SDK model and answers the file requests that devices send
 * through it. Start, update, stop and unregister queue their caller by kind and return; the SDK's
 * later callback finds the oldest caller of that kind and reports to it, and successful starts,
 * updates and unregisters also change the settings store. File requests run the other way: a
 * device path is mapped to a local one, checked against the shared reach, and answered with a
 * listing, a rendered picture or the opened file. Requests fetch the model through liveModel(),
 * which first drops one whose session has ended.
 */
#include "Agent/PZAgentManager.h"

#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentPreview.h"
#include "Agent/PZAgentSharedReach.h"
#include "Agent/PZAgentVolumes.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Platform/Paths.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZSystemInfo.h"
#include "Helpers/Utilities/UIDevice.h"
#include "SDK/QoAgentServeModel.h"
#include "SDK/SdkError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QMutexLocker>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Both bounds are inclusive and hold for width and height alike: 12 and 1024 pass, while 11 or
// 1025 on either side is answered with 400.
constexpr quint64 kMinPreviewSide = 12;
constexpr quint64 kMaxPreviewSide = 1024;

// The place the kernel opened, links and all resolved.
QString realPathOfDescriptor(int fd)
{
    // The link under /proc/self/fd follows the descriptor, so the result tells of the file that
    // was opened and not of whatever its name leads to by now.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// The attributes of what `path` names, a link's those of its target; none
// for a link that leads nowhere.
QVariantMap attributesOfTarget(const QString& path)
{
    const QVariantMap attributes = fileAttributesAtPath(path);
    if (!isSymbolicLinkFileType(attributes))
        return attributes;
    // canonicalFilePath() follows a whole chain of links and is empty when the end does not exist;
    // callers take the empty map as "nothing there".
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? QVariantMap() : fileAttributesAtPath(target);
}

// A missing date or one before 1970 gives 0, since a negative number cast to quint64 would become
// a huge one.
quint64 modifiedSeconds(const QVariantMap& attributes)
{
    const qint64 seconds = attributes.value(QLatin1String(FileAttributeKey::modificationDate)).toDateTime().toSecsSinceEpoch();
    return seconds > 0 ? quint64(seconds) : 0;
}
}

PZAgentManager::PZAgentManager(PZAgentInformation* information)
    : m_information(information)
{
}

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
        // The digest has 32 hex digits, of which the first 12 match the length of a hardware
        // address. With no machine id either, a fixed text is hashed, so the id still has its
        // usual form.
        address = QString::fromLatin1(QCryptographicHash::hash(machine.isEmpty() ? QByteArray("ravelo") : machine,
                                                               QCryptographicHash::Md5)
                                          .toHex()
                                          .left(12));
    }
    // Only letter case is changed: "a1b2c3d4e5f6" gives "QOAGENTA1B2C3D4E5F6", and separators in
    // the address would stay in the id.
    return QStringLiteral("QOAGENT") + address.toUpper();
}

QString PZAgentManager::agentUniqueId()
{
    return agentUniqueIdForAddress(UIDevice::macaddress());
}

PZAgentManager::Caller PZAgentManager::Caller::of(PZAgentManagerDelegate* delegate)
{
    Caller caller;
    caller.delegate = delegate;
    caller.object = dynamic_cast<QObject*>(delegate);
    // Remembered separately because a null QPointer alone cannot tell a caller that never was a
    // QObject from one that has been destroyed since.
    caller.isQObject = caller.object != nullptr;
    return caller;
}

PZAgentManagerDelegate* PZAgentManager::Caller::get() const
{
    if (!delegate || (isQObject && object.isNull()))
        return nullptr;
    return delegate;
}

// A null delegate is queued as well: it holds the place of a request nobody wants to hear about,
// so that later outcomes of the same kind still meet their own callers. Call this before the model
// call, so that the caller is in place whenever the outcome comes.
void PZAgentManager::expect(Kind kind, PZAgentManagerDelegate* delegate)
{
    m_callers[size_t(kind)].append(Caller::of(delegate));
}

// Uses up one waiting caller for each outcome. With nobody waiting it returns an empty Caller,
// whose get() is null, so an unexpected outcome is reported to no one.
PZAgentManager::Caller PZAgentManager::answered(Kind kind)
{
    QList<Caller>& waiting = m_callers[size_t(kind)];
    return waiting.isEmpty() ? Caller() : waiting.takeFirst();
}

// Kinds are searched in enum order, so a waiting start comes before an update or stop made
// earlier; age decides only within a kind. The result is also null when the caller found is gone
// or was queued as null, even if others wait behind it.
PZAgentManagerDelegate* PZAgentManager::delegate() const
{
    for (const QList<Caller>& waiting : m_callers)
        if (!waiting.isEmpty())
            return waiting.first().get();
    return nullptr;
}

// Null covers a caller that is gone, one that was never given and one that does not take this
// report, so the callbacks need a single test.
PZAgentManagerDelegate* PZAgentManager::answering(const Caller& caller, Report report)
{
    PZAgentManagerDelegate* d = caller.get();
    return d && d->respondsToAgentReport(report) ? d : nullptr;
}

// The lock covers this one assignment, so two fields set in a row can be seen half changed from
// another thread. The mutex is not recursive: never call this, or the getters below, while holding
// it.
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
    // Being const, this asks the model directly and does not drop a finished one as liveModel()
    // would.
    return m_agentServerModel && m_agentServerModel->isRegistered();
}

bool PZAgentManager::isOnline() const
{
    return m_agentServerModel && m_agentServerModel->isOnline();
}

qint32 PZAgentManager::startAgentWithName(const QString& name, const QString& passcode, PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    const qint32 osType = osTypeCode();
    // The fields are filled before the service has answered, because the success callbacks report
    // and store what they hold at that moment.
    setText(m_uniqueId, agentUniqueId());
    setText(m_name, name);
    setText(m_passcode, passcode);
    // This has to come before expect(): dropping a finished model empties the queues and would
    // take the new caller with it. A model that is still live is used again.
    if (!liveModel())
        m_agentServerModel = new QoAgentServeModel(this);
    expect(Kind::Start, delegate);
    return m_agentServerModel->startAgentWithUniqueId(uniqueId(), name, osType, passcode);
}

void PZAgentManager::updatePassward(const QString& passcode, PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    sendUpdate({Update::Field::Passcode, passcode}, delegate);
}

void PZAgentManager::updateName(const QString& name, PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    sendUpdate({Update::Field::Name, name}, delegate);
}

void PZAgentManager::sendUpdate(const Update& update, PZAgentManagerDelegate* delegate)
{
    QoAgentServeModel* model = liveModel();
    if (!model) {
        // Nothing would ever answer: the caller hears so on a later turn, as from the SDK.
        const Caller caller = Caller::of(delegate);
        // The caller is copied into the step and looked up only when it runs, so one destroyed in
        // the meantime is skipped. With `this` as context, the step is dropped if the manager goes
        // first.
        QTimer::singleShot(0, this, [this, caller] {
            if (PZAgentManagerDelegate* d = answering(caller, Report::UpdateFailed))
                d->agentManagerUpdateFailedWithMessage(this, SdkError::kNotConnected, SdkError::messageForCode(SdkError::kNotConnected));
        });
        return;
    }
    // The value becomes the agent's only once the service accepts it.
    expect(Kind::Update, delegate);
    // Grows in step with the update callers, so the heads of both queues belong to the same
    // request. If a name change is followed by a code change, the first outcome settles the name
    // and the second the code.
    m_updates.append(update);
    if (update.field == Update::Field::Passcode)
        model->setPasscode(update.value);
    else
        model->setAgentName(update.value);
}

void PZAgentManager::stopAgentWithDelegate(PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    if (QoAgentServeModel* model = liveModel()) {
        expect(Kind::Stop, delegate);
        model->stopAgent();
    }
}

void PZAgentManager::unregisterAgentWithDelegate(PZAgentManagerDelegate* delegate)
{
    PZ_LOG_ENTRY();
    QoAgentServeModel* model = liveModel();
    if (!model)
        return;
    expect(Kind::Unregister, delegate);
    // An online agent is stopped first, and the unregistering waits for the outcome of that stop.
    // The step is stored before stopAgent() is called, so that the outcome finds it.
    if (model->isOnline()) {
        QPointer<PZAgentManager> weak(this);
        m_unregisterBlock = [weak] {
            // The model is fetched afresh, as the session may have ended between the request and
            // the stop's outcome.
            if (weak && weak->liveModel())
                weak->m_agentServerModel->unregisterAgent();
        };
        // The stop on the way is the manager's own: nobody hears of it.
        expect(Kind::Stop, nullptr);
        model->stopAgent();
        return;
    }
    model->unregisterAgent();
}

// Stores whatever the fields hold now, so a new value must be set before this is called. The
// unique id is kept under the agent token. Clearing the disable flag undoes what
// onUnregisterSuccess() sets.
void PZAgentManager::persistIdentity()
{
    PZAgentInformation* info = m_information;
    info->setPreferencesAgentName(name());
    info->setPreferencesAgentToken(uniqueId());
    info->setPreferencesPassCode(passcode());
    info->setPreferencesDisableAgent(false);
}

void PZAgentManager::runPendingUnregister()
{
    // The member is emptied before the step runs, so a second stop outcome cannot run it again.
    // The local copy also keeps the step alive if liveModel() inside it drops the model and clears
    // the member.
    const std::function<void()> step = std::exchange(m_unregisterBlock, {});
    if (step)
        step();
}

void PZAgentManager::onRegisterSuccess()
{
    PZ_LOG_ENTRY();
    // The caller is only looked at, not taken: registering is a step on the way, and the same
    // caller must still be queued for the outcome of the start itself.
    const QList<Caller>& starting = m_callers[size_t(Kind::Start)];
    if (PZAgentManagerDelegate* d = answering(starting.isEmpty() ? Caller() : starting.first(), Report::RegisterSuccess)) {
        d->agentManagerRegisterSuccess(this, uniqueId());
        persistIdentity();
    }
}

void PZAgentManager::onRegisterFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    // A failed registration ends the start, so here the caller is taken from the queue.
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Start), Report::RegisterFailed))
        d->agentManagerRegisterFailedWithMessage(this, code, message);
}

void PZAgentManager::onStartAgentSuccess()
{
    PZ_LOG_ENTRY();
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Start), Report::StartAgentSuccess))
        d->agentManagerStartAgentSuccess(this, uniqueId());
    // Stored even when the caller is gone or does not take the report, unlike in
    // onRegisterSuccess().
    persistIdentity();
}

void PZAgentManager::onStartAgentFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Start), Report::StartAgentFailed))
        d->agentManagerStartAgentFailedWithMessage(this, code, message);
}

void PZAgentManager::onStopAgentSuccess()
{
    PZ_LOG_ENTRY();
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Stop), Report::StopAgentSuccess))
        d->agentManagerStopAgentSuccess(this, uniqueId());
    // Does nothing after an ordinary stop; after one made by unregisterAgentWithDelegate() it goes
    // on to the unregistering.
    runPendingUnregister();
}

void PZAgentManager::onStopAgentFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Stop), Report::StopAgentFailed))
        d->agentManagerStopAgentFailedWithMessage(this, code, message);
    // A failed stop does not hold up a pending unregister, which is tried all the same.
    runPendingUnregister();
}

void PZAgentManager::onUpdateSuccess()
{
    PZ_LOG_ENTRY();
    // The caller and its change leave their queues, and the new value is set, before the delegate
    // is called. A delegate that reads name() sees the accepted value, and one that sends another
    // change finds the queues in step.
    const Caller caller = answered(Kind::Update);
    if (!m_updates.isEmpty()) {
        const Update accepted = m_updates.takeFirst();
        setText(accepted.field == Update::Field::Passcode ? m_passcode : m_name, accepted.value);
    }
    if (PZAgentManagerDelegate* d = answering(caller, Report::UpdateSuccess))
        d->agentManagerUpdateSuccess(this, uniqueId());
    persistIdentity();
}

void PZAgentManager::onUpdateFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    const Caller caller = answered(Kind::Update);
    // A refused value is forgotten, so no later accepted change stores it.
    if (!m_updates.isEmpty())
        m_updates.removeFirst();
    if (PZAgentManagerDelegate* d = answering(caller, Report::UpdateFailed))
        d->agentManagerUpdateFailedWithMessage(this, code, message);
}

void PZAgentManager::onUnregisterSuccess()
{
    PZ_LOG_ENTRY();
    if (m_agentServerModel) {
        m_agentServerModel->cleanup();
        // Deletion is put off because this callback may be running inside the model's own code.
        // Clearing the pointer makes the next start create a new model.
        m_agentServerModel->deleteLater();
        m_agentServerModel.clear();
    }
    setText(m_uniqueId, QString());
    setText(m_name, QString());
    PZAgentInformation* info = m_information;
    info->remPreferencesAgentName();
    info->remPreferencesAgentToken();
    info->remPreferencesPassCode();
    info->remPreferencesFolders();
    info->setPreferencesDisableAgent(true);
    // The caller hears last, so the settings it reads are already cleared and the agent is marked
    // as disabled.
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Unregister), Report::UnregisterAgentSuccess))
        d->agentManagerUnregisterAgentSuccess(this, uniqueId());
}

void PZAgentManager::onUnregisterFailed(qint32 code, const QString& message)
{
    PZ_LOG_ENTRY();
    PZ_LOG("code = %d, message=%@", code, message);
    // The model and the stored identity stay as they are, so unregistering can be asked for again.
    if (PZAgentManagerDelegate* d = answering(answered(Kind::Unregister), Report::UnregisterAgentFailed))
        d->agentManagerUnregisterAgentFailedWithMessage(this, code, message);
}

// Fetching the model can change state: a finished one is dropped together with all queued callers
// and changes. Test the result for null, and queue a caller only after this call.
QoAgentServeModel* PZAgentManager::liveModel()
{
    // Once its session ended it would answer nothing any more, nor will anyone waiting on it hear.
    if (m_agentServerModel && m_agentServerModel->isCleanedUp())
        dropModel();
    return m_agentServerModel.data();
}

void PZAgentManager::dropModel()
{
    // Those waiting are forgotten without a report. The queues are emptied before cleanup(), so an
    // outcome reported during it finds no caller, no change and no pending step.
    for (QList<Caller>& waiting : m_callers)
        waiting.clear();
    m_updates.clear();
    m_unregisterBlock = {};
    if (m_agentServerModel) {
        // Nothing it still has on its way reaches the next session.
        m_agentServerModel->cleanup();
        // Not deleted at once, as liveModel() can lead here while the model is still handing over
        // a request.
        m_agentServerModel->deleteLater();
    }
    m_agentServerModel.clear();
}

void PZAgentManager::forgetSession()
{
    PZ_LOG_ENTRY();
    dropModel();
    setText(m_uniqueId, QString());
    setText(m_name, QString());
    setText(m_passcode, QString());
}

void PZAgentManager::setTemporaryFolderSource(std::function<QString()> source)
{
    m_temporaryFolder = std::move(source);
}

std::unique_ptr<QTemporaryDir> PZAgentManager::answerFolder() const
{
    QString base;
    // Asked anew for each answer, so a change of the temporary folder takes effect without setting
    // the source again.
    if (m_temporaryFolder)
        base = m_temporaryFolder();
    if (base.isEmpty() || !QDir().mkpath(base))
        return nullptr;
    // Private to this answer, so nothing else in the folder is ever replaced.
    auto folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("agent-answer-XXXXXX")));
    // The caller owns the folder, which is deleted with its contents when the pointer goes. Null
    // means no source, a base that cannot be made, or no new folder inside it.
    return folder->isValid() ? std::move(folder) : nullptr;
}

QString PZAgentManager::localPathOf(const QString& devicePath) const
{
    const QString path = m_information->getPath(devicePath);
    PZ_LOG("full path [%@]", path);
    // An empty path means "not shared" and must stay empty: it would also pass the bare-name test
    // below and turn into the home folder.
    if (path.isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    // A path equal to its own file name has no folder part: "notes.txt" is taken in the home
    // folder, while "/data/notes.txt" stays as it is.
    if (name == path)
        return QDir(Paths::homeFolder()).filePath(name);
    return path;
}

qint32 PZAgentManager::entryTypeForPath(const QString& path)
{
    PZ_LOG_ENTRY();
    if (!isFilePathExist(path))
        return EntryNone;
    // A link is what it leads to.
    const QVariantMap attributes = attributesOfTarget(path);
    if (isDirectoryFileType(attributes))
        return EntryFolder;
    if (isRegularFileType(attributes))
        return EntryFile;
    // Things that exist but are neither, such as pipes, sockets and devices, count as nothing.
    return EntryNone;
}

void PZAgentManager::addChildToEntry(const QoAgentRequestPtr& request, const QString& path)
{
    addChildToEntry(request, path, QFileInfo(path).fileName());
}

void PZAgentManager::addChildToEntry(const QoAgentRequestPtr& request, const QString& path, const QString& name)
{
    PZ_LOG_ENTRY();
    // A link is listed under its own name but with the kind, size and date of its target. An entry
    // that has vanished since the folder was read is left out.
    const QVariantMap attributes = attributesOfTarget(path);
    if (attributes.isEmpty() || !isFilePathExist(path))
        return;
    if (isDirectoryFileType(attributes))
        request->addFolder(name, visibleChildCount(path).toULongLong(), modifiedSeconds(attributes));
    else if (isRegularFileType(attributes))
        request->addFile(name, qint64(attributes.value(QLatin1String(FileAttributeKey::size)).toULongLong()),
                         modifiedSeconds(attributes), isPreviewableExtension(QFileInfo(name).suffix()));
}

bool PZAgentManager::listFolderForEntity(const QoAgentRequestPtr& request)
{
    PZ_LOG_ENTRY();
    const PZAgentInformation* info = m_information;
    const QString parent = request->getParentPath();
    const PZAgentSharedReach reach = PZAgentSharedReach::ofInformation(*info);
    // An empty parent asks for the top level. With a folder list, the answer is that list under
    // its display names; entries out of reach are left out, and the result is true even if none
    // remains.
    if (parent.isEmpty() && info->hasFolders()) {
        for (const QVariantMap& folder : info->getPreferencesFolders()) {
            const QString path = folder.value(QStringLiteral("path")).toString();
            if (!reach.realPathInReach(path).isEmpty())
                addChildToEntry(request, path, folder.value(QStringLiteral("name")).toString());
        }
        return true;
    }
    const QString path = m_information->getPath(parent);
    PZ_LOG("full path [%@]", path);
    if (path.isEmpty() || !isDirectoryPath(path) || isHiddenPath(path) || reach.realPathInReach(path).isEmpty())
        return false;
    if (parent.isEmpty()) {
        // Drives are added to the top level only when there is no folder list.
        for (const QString& volume : mountedLocalVolumePaths()) {
            struct stat st {};
            // A volume that cannot be examined is skipped, as is one whose top directory has an
            // inode number other than 2.
            if (::stat(QFile::encodeName(volume).constData(), &st) != 0 || st.st_ino != 2)
                continue;
            // Only a drive whose listing a device would get: one out of reach answers nothing but 404.
            const QString drive = displayNameOfVolume(volume) + QLatin1Char(':') + volume;
            // The text has the form "Backup:/mnt/backup". It is mapped and checked just as a
            // parent path is above, so what is offered here is what a later listing accepts.
            const QString local = m_information->getPath(drive);
            if (!local.isEmpty() && isDirectoryPath(local) && !isHiddenPath(local) && !reach.realPathInReach(local).isEmpty())
                request->addDrive(drive);
        }
    }
    // Collected apart so that folders come before files; within each group the order is the one
    // the directory gave.
    QStringList folders;
    QStringList files;
    // Hidden and system entries are read too, which leaves the decision about what counts as
    // hidden to isHiddenPath() alone.
    const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        const QString child = QDir(path).filePath(name);
        // A link that leads out of reach, or nowhere, is not offered at all.
        if (isHiddenPath(child) || reach.realPathInReach(child).isEmpty())
            continue;
        (entryTypeForPath(child) == EntryFolder ? folders : files) << child;
    }
    for (const QString& child : std::as_const(folders))
        addChildToEntry(request, child);
    for (const QString& child : std::as_const(files))
        addChildToEntry(request, child);
    return !folders.isEmpty() || !files.isEmpty();
}

// On success the descriptor belongs to the caller, who must close it. `missingCode` is the answer
// for nearly every refusal, so a missing file and one out of reach look the same to the device.
int PZAgentManager::openInReach(const QString& path, const PZAgentSharedReach& reach, qint32 missingCode, qint32* code) const
{
    *code = missingCode;
    if (path.isEmpty() || isHiddenPath(path))
        return -1;
    // The kind is checked before opening, so that a pipe or a device is not opened at all.
    const QVariantMap attributes = attributesOfTarget(path);
    if (attributes.isEmpty() || !isRegularFileType(attributes) || reach.realPathInReach(path).isEmpty())
        return -1;
    // The place opened is checked again, so a path swapped for another link
    // after the checks above still reaches nothing out of reach.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *code = errno == EACCES ? 403 : missingCode;
        return -1;
    }
    struct stat st {};
    // These tests hold for the file actually opened. O_NONBLOCK keeps the open from waiting if a
    // pipe has taken the file's place, and is lifted once a regular file is confirmed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !reach.containsRealPath(realPathOfDescriptor(fd))) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *code = 200;
    return fd;
}

qint32 PZAgentManager::previewFileForEntry(const QoAgentRequestPtr& request)
{
    PZ_LOG_ENTRY();
    const quint64 width = request->getWidth();
    const quint64 height = request->getHeight();
    if (width < kMinPreviewSide || width > kMaxPreviewSide || height < kMinPreviewSide || height > kMaxPreviewSide)
        return 400;
    const QString path = localPathOf(request->getParentPath());
    const QString name = QFileInfo(path).fileName();
    PZ_LOG("path [%@] name [%@] page [%d] size [%llux%llu]", path, name, 1, width, height);
    qint32 code = 0;
    // With 403 as the missing code, a file that is absent, out of reach or of a kind without
    // preview gets the same answer.
    const int fd = openInReach(path, PZAgentSharedReach::ofInformation(*m_information), 403, &code);
    if (fd < 0)
        return code;
    QFile file;
    // From a successful open on, `file` owns the descriptor and closes it on every return; before
    // that it is closed by hand. It must stay open while the picture is made, since the PDF is
    // read through its descriptor path.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return 403;
    }
    const QString extension = QFileInfo(name).suffix();
    PZ_LOG("full path:[%@] name:[%@] ext:[%@] size[%u]", path, name, extension, unsigned(file.size()));
    if (!isPreviewableExtension(extension))
        return 403;
    const QSizeF maxSize{double(width), double(height)};
    QString mimeType;
    QByteArray picture;
    if (isPDFExtension(extension))
        picture = createPDFPreviewWithCompression(QStringLiteral("/proc/self/fd/%1").arg(file.handle()), maxSize, 1, &mimeType);
    if (picture.isEmpty() && isImageExtension(extension)) {
        // Reading starts at the first byte, wherever the position was left.
        file.seek(0);
        picture = createImagePreviewWithCompression(&file, path, quint64(file.size()), maxSize, &mimeType);
    }
    if (picture.isEmpty())
        return 500;
    const std::unique_ptr<QTemporaryDir> folder = answerFolder();
    if (!folder)
        return 500;
    // Only the last extension is dropped: "report.final.pdf" becomes "Preview_report.final.jpg".
    const QString previewPath = folder->filePath(QStringLiteral("Preview_%1.jpg").arg(QFileInfo(name).completeBaseName()));
    QSaveFile out(previewPath);
    // QSaveFile puts the file in place only on commit(), so a short write leaves no partial
    // preview under this name.
    if (!out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size() || !out.commit())
        return 500;
    // If the session ended while the picture was made, nothing is sent, and the 200 below only
    // means that no error response is due.
    if (QoAgentServeModel* model = liveModel())
        model->sendFileResponse(request, previewPath, mimeType);
    // The SDK holds the file open now; its folder goes at once.
    return 200;
}

qint32 PZAgentManager::uploadFileWithEntry(const QoAgentRequestPtr& request)
{
    PZ_LOG("upload path [%@]", request->getParentPath());
    const QString path = localPathOf(request->getParentPath());
    const QString name = QFileInfo(path).fileName();
    PZ_LOG("full path=[%@] name=[%@]", path, name);
    qint32 code = 0;
    const int fd = openInReach(path, PZAgentSharedReach::ofInformation(*m_information), 404, &code);
    if (fd < 0)
        return code;
    // Sent from the file itself, never a copy: the SDK opens it anew through
    // this descriptor, so it gets these bytes even if the path changes now.
    const QString opened = QStringLiteral("/proc/self/fd/%1").arg(fd);
    // The descriptor path ends in a bare number without an extension, so the type can come only
    // from the content.
    const QString mimeType = QMimeDatabase().mimeTypeForFile(opened, QMimeDatabase::MatchContent).name();
    // `opened` is valid only while the descriptor is open, so the close has to follow this call,
    // and the model must have opened the file by the time it returns.
    if (QoAgentServeModel* model = liveModel())
        model->sendFileResponse(request, opened, mimeType);
    ::close(fd);
    return 200;
}

void PZAgentManager::onListFolderRequest(const QoAgentRequestPtr& request)
{
    QoAgentServeModel* model = liveModel();
    if (!model || !request)
        return;
    if (listFolderForEntity(request))
        model->sendResponse(request);
    else
        model->sendErrorResponse(request, 404, QString());
}

void PZAgentManager::onPreviewFileRequest(const QoAgentRequestPtr& request)
{
    if (!request)
        return;
    // 200 means the method has dealt with the response itself; any other code is still to be sent
    // here, so a device never gets both a file and an error.
    const qint32 code = previewFileForEntry(request);
    if (code != 200)
        if (QoAgentServeModel* model = liveModel())
            model->sendErrorResponse(request, code, QString());
}

void PZAgentManager::onUploadResourceRequest(const QoAgentRequestPtr& request)
{
    if (!request)
        return;
    const qint32 code = uploadFileWithEntry(request);
    if (code != 200)
        if (QoAgentServeModel* model = liveModel())
            model->sendErrorResponse(request, code, QString());
}

void PZAgentManager::onQueryUploadProgressRequest(const QoAgentRequestPtr& request)
{
    if (QoAgentServeModel* model = liveModel())
        model->queryFileUploadProgress(request);
}

void PZAgentManager::onDownloadFileRequest(const QoAgentRequestPtr& request)
{
    Q_UNUSED(request);
    PZ_LOG_ENTRY();
}

void PZAgentManager::onFileResponseCompleted(const QoAgentRequestPtr& request)
{
    // Nothing is left to release: the preview's folder and the upload's descriptor went as soon as
    // the response was handed over.
    Q_UNUSED(request);
    PZ_LOG_ENTRY();
}

void PZAgentManager::onFileResponseFailed(const QoAgentRequestPtr& request, qint32 code, const QString& message)
{
    Q_UNUSED(request);
    PZ_LOG_ENTRY();
    // The failure is only logged; no second response is sent for the request.
    PZ_LOG("code = %d, message=%@", code, message);
}
