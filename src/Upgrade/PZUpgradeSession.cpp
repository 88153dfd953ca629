/*
 * Upgrades the running application itself: a version file yields an offer, the offered package and
 * its signature are downloaded, checked and unpacked, and a shell script copies the new
 * application into place, kills this process and starts the new executable. m_state goes from Idle
 * through Checking, Downloading, ReadyToInstall and Installing to Installed, and back to Idle on
 * failure or cancel. Delegate calls are made directly and may cancel or install from inside, so
 * m_state is read again after them. m_configContent holds the offer from which the package paths
 * are built.
 */
#include "Upgrade/PZUpgradeSession.h"

#include "Helpers/Categories/TaskPrivilegedTask.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/ZipFileRender.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/Paths.h"
#include "Platform/StringFormat.h"
#include "SDK/HttpConnection.h"
#include "SDK/SdkFunctions.h"
#include "Upgrade/PZPackageSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

namespace {

const QString kTagConfig = QStringLiteral("downloadConfigFile");
const QString kTagPackage = QStringLiteral("downloadNewPackage");
const QString kTagSignature = QStringLiteral("downloadPackageSignature");

// The second test finds links whose target is gone, for which exists() is false.
bool itemExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

// One name serves for the request to the server and for the local copy in the temporary folder.
const QString PZUpgradeSession::kVersionFileName = QStringLiteral("macagentver.txt");

// $1 process to end, $2 unpacked application, $3 folder that receives it,
// $4 temporary folder, $5 the new executable. Copy first: a failed copy leaves
// the running application alone.
const QString PZUpgradeSession::kUserInstallScript = QStringLiteral(
    "cp -Rf --preserve=mode -- \"$2\" \"$3\" || { echo 'copy failed'; exit 1; }\n"
    "rm -rf -- \"$2\"\n"
    "kill -9 \"$1\"\n"
    "setsid -f \"$5\" </dev/null >/dev/null 2>&1\n"
    "echo \"restarted $5\"\n");

// The only step run with administrator rights: $1 unpacked application, $2 folder.
const QString PZUpgradeSession::kPrivilegedCopyScript = QStringLiteral("cp -Rf --preserve=mode -- \"$1\" \"$2\" && rm -rf -- \"$1\"");

// As the user, beside the privileged copy: waits until the copy has taken the
// unpacked application away (at most ten minutes), then restarts.
const QString PZUpgradeSession::kRestartAfterCopyScript = QStringLiteral(
    "i=0\n"
    "while [ -e \"$2\" ]; do\n"
    "  [ \"$i\" -ge 600 ] && { echo 'copy not finished'; exit 1; }\n"
    "  i=$((i + 1)); sleep 1\n"
    "done\n"
    "[ -x \"$5\" ] || { echo 'no new executable'; exit 1; }\n"
    "kill -9 \"$1\"\n"
    "setsid -f \"$5\" </dev/null >/dev/null 2>&1\n"
    "echo \"restarted $5\"\n");

PZUpgradeSession::PZUpgradeSession(QObject* parent)
    : QObject(parent)
    , m_installedExecutable(QCoreApplication::applicationFilePath())
    , m_processIdentifier(QCoreApplication::applicationPid())
    , m_privilegedLauncher(&TaskPrivilegedTask::launchWithRootPrivilege)
{
    m_tmpFileSavePath = Paths::mapHomeRelativePath(QStringLiteral("Library/Application Support/Plenzo/tmp"));
    if (!isDirectoryPath(m_tmpFileSavePath) && !createDirectory(m_tmpFileSavePath)) {
        PZ_LOG("can't create tmp save folder in user's application path.");
        return;
    }
    // A constructor cannot return a failure, so m_created records that the temporary folder is
    // there; the early return above skips it.
    m_created = true;
    setState(Idle);
}

PZUpgradeSession::~PZUpgradeSession()
{
    delete m_httpConnection;
}

// The state is stored before the delegate is told, so a delegate that calls back into the session
// meets the new state. It is told even when the value has not changed.
void PZUpgradeSession::setState(int state)
{
    m_state = state;
    if (m_delegate)
        m_delegate->upgradeSessionDidChangeState(this, state);
}

// The folder that holds the executable: for "/opt/x/run" this is "/opt/x", and executableName
// gives "run".
QString PZUpgradeSession::mainBundlePath() const
{
    return QFileInfo(m_installedExecutable).absolutePath();
}

QString PZUpgradeSession::executableName() const
{
    return QFileInfo(m_installedExecutable).fileName();
}

// Without an offer the path is a null string, which removeFileAtPath treats as nothing to remove.
QString PZUpgradeSession::packageFilePath() const
{
    return m_configContent ? m_tmpFileSavePath + u'/' + m_configContent->name : QString();
}

QString PZUpgradeSession::signatureFilePath() const
{
    return m_configContent ? PZPackageSignature::signatureFileName(packageFilePath()) : QString();
}

void PZUpgradeSession::startDownload(const QString& tag, const QString& name, const QString& path)
{
    // The previous connection may be the one whose callback runs now.
    if (m_httpConnection) {
        m_httpConnection->cancel();
        m_httpConnection->deleteLater();
    }
    // The path is set decoded, so "?" or "#" in a name stays part of the path.
    QUrl url(Bundle::serviceBaseURL());
    // A base path of "/x" and the name "b.zip" give "/x/client/b.zip".
    url.setPath(StringFormat::fill(QStringLiteral("%@/client/%@"), url.path(), name), QUrl::DecodedMode);
    // The new pointer also marks the current request: the callbacks that act on a result first
    // compare their connection with it and drop those of an older one.
    m_httpConnection = new HttpConnection(this, tag, this);
    m_httpConnection->downloadFile(url, path);
}

void PZUpgradeSession::checkForUpdate()
{
    PZ_LOG_ENTRY();
    setState(Checking);
    // Dropping the earlier offer leaves the package paths empty until a new version file has been
    // read, so nothing can be downloaded or installed from an old offer meanwhile.
    m_configContent.reset();
    m_configFilePath = m_tmpFileSavePath + u'/' + kVersionFileName;
    removeFileAtPath(m_configFilePath);
    startDownload(kTagConfig, kVersionFileName, m_configFilePath);
}

void PZUpgradeSession::downloadNewPackage()
{
    PZ_LOG_ENTRY();
    // The name is joined both to the temporary folder and to the URL, so it is checked before
    // either use.
    if (!m_configContent || !PZUpgradeOffer::isPlainName(m_configContent->name)) {
        fail(-1, QStringLiteral("no package offered"));
        return;
    }
    // onSignatureReady moves on to ReadyToInstall only from this state, so it has to be set before
    // the requests start.
    setState(Downloading);
    // Leftovers of both files go first, so that an old package or signature cannot be taken for
    // the new one.
    removeFileAtPath(packageFilePath());
    removeFileAtPath(signatureFilePath());
    startDownload(kTagPackage, m_configContent->name, packageFilePath());
}

void PZUpgradeSession::cancelUpdate()
{
    PZ_LOG_ENTRY();
    if (m_httpConnection) {
        m_httpConnection->cancel();
        m_httpConnection->deleteLater();
        // With a null pointer a late callback of the cancelled connection no longer matches and is
        // dropped.
        m_httpConnection = nullptr;
    }
    setState(Idle);
}

// The delegate hears of the failure while the old state still stands, and may cancel from inside
// the call. Installing is left alone here, because installUpdate sets Idle itself and then reports
// the unfinished update.
void PZUpgradeSession::fail(int code, const QString& description)
{
    if (m_delegate)
        m_delegate->upgradeSessionDidFailWithErrorCode(this, code, description);
    // Without a delegate that cancels, a failed session still returns to idle.
    if (m_state != Idle && m_state != Installing)
        setState(Idle);
}

// The package paths come from m_configContent, so with no offer only the version file is removed.
// Call this before the offer is reset.
void PZUpgradeSession::discardDownload()
{
    removeFileAtPath(m_configFilePath);
    removeFileAtPath(packageFilePath());
    removeFileAtPath(signatureFilePath());
}

void PZUpgradeSession::onProgress(HttpConnection* connection, const QString& tag, qint32 completedBytes,
                                  qint32 totalBytes)
{
    // Only the package reports progress; the version file and the signature pass without a
    // delegate call.
    if (connection != m_httpConnection || tag != kTagPackage)
        return;
    const double fraction = PZUpgradeOffer::progressFraction(completedBytes, totalBytes, m_configContent ? m_configContent->size : -1);
    PZ_LOG("upload new package with progrss, %f", fraction);
    if (m_delegate)
        m_delegate->upgradeSessionDidChangeProgress(this, fraction);
}

void PZUpgradeSession::onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(HttpConnection* connection,
                                                                                const QString& tag, qint32 statusCode,
                                                                                const QString& mimeType,
                                                                                const QByteArray& body)
{
    Q_UNUSED(connection);
    PZ_LOG("tag=%@,statusCode=%d,type=%@,bytes=%d", tag, statusCode, mimeType, qint32(body.size()));
}

void PZUpgradeSession::onError(HttpConnection* connection, const QString& tag, const HttpError& error)
{
    if (connection != m_httpConnection)
        return;
    PZ_LOG("tag=%@,error=%@", tag, error.description);
    // Discarding comes before fail: the delegate may answer the failure with a new check, which
    // resets the offer that the file paths are built from.
    discardDownload();
    fail(error.code, error.localizedFailureReason.isEmpty() ? error.description : error.localizedFailureReason);
}

void PZUpgradeSession::onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode)
{
    PZ_LOG("tag=%@,statusCode=%d", tag, statusCode);
    if (connection != m_httpConnection)
        return;
    if (statusCode != 200) {
        PZ_LOG("HttpConnection statusCode != 200");
        discardDownload();
        // The HTTP status is handed on as the error code, so a missing file reaches the delegate
        // as 404.
        fail(statusCode, QStringLiteral("network error"));
        return;
    }
    if (tag == kTagConfig)
        onVersionFileReady();
    else if (tag == kTagPackage)
        onPackageReady();
    else if (tag == kTagSignature)
        onSignatureReady();
}

void PZUpgradeSession::onVersionFileReady()
{
    QFile file(m_configFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        PZ_LOG_ERROR("HttpConnection macagentver.txt missing!");
        fail(-1, QStringLiteral("version file missing"));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The bytes are in memory by now, so the file can go whether or not they can be read as an
    // offer.
    removeFileAtPath(m_configFilePath);
    m_configContent = PZUpgradeOffer::fromVersionFile(bytes);
    if (!m_configContent) {
        PZ_LOG_ERROR("HttpConnection read macagentver.txt failed!");
        fail(-1, QStringLiteral("version file unreadable"));
        return;
    }
    if (isNeedUpgrade()) {
        if (m_delegate)
            m_delegate->upgradeSessionNeedUpdate(this, true);
        // In the call above the delegate may have cancelled or begun the download itself. Only an
        // untouched Checking state starts it here, so it does not start twice or after a cancel.
        if (m_state == Checking)
            downloadNewPackage();
        return;
    }
    if (m_delegate)
        m_delegate->upgradeSessionNeedUpdate(this, false);
    PZ_LOG("needn't upgrade");
    setState(Idle);
}

void PZUpgradeSession::onPackageReady()
{
    // Status 200 alone does not show that the file was written, so its presence is tested before
    // the signature is requested.
    if (!QFileInfo(packageFilePath()).isFile()) {
        PZ_LOG_ERROR("new package missing after download");
        discardDownload();
        fail(-1, QStringLiteral("package missing"));
        return;
    }
    startDownload(kTagSignature, PZPackageSignature::signatureFileName(m_configContent->name), signatureFilePath());
}

void PZUpgradeSession::onSignatureReady()
{
    // unzipPackage does all the checking as well as the unpacking, so one false covers a wrong
    // size, digest, signature or content; only the log tells them apart.
    if (!unzipPackage()) {
        PZ_LOG_ERROR("unzip Package failed!");
        discardDownload();
        // discardDownload does not cover the unpacked folder, so a partly unpacked application is
        // removed separately.
        removeFileAtPath(m_tmpFileSavePath + u'/' + m_configContent->appName);
        fail(-1, QStringLiteral("zip file failed"));
        return;
    }
    if (m_delegate)
        m_delegate->upgradeSessionWantsToInstallUpdate(this, m_configContent->version);
    // The delegate may have installed or cancelled meanwhile.
    if (m_state == Downloading)
        setState(ReadyToInstall);
}

bool PZUpgradeSession::isNeedUpgrade() const
{
    if (!m_configContent)
        return false;
    // The offer is weighed against the bundle's version and the running system's. An offer that
    // needs a newer system gives false just like one that is not an upgrade, and the delegate is
    // told only that no update is needed.
    const PZUpgradeOffer::Decision decision = m_configContent->decide(
        Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")), PZUpgradeOffer::runtimeVersionNumber());
    if (decision == PZUpgradeOffer::Decision::NeedsNewerSystem)
        PZ_LOG("deployment Version issue!,deployment target = %f", m_configContent->deploymentTarget);
    return decision == PZUpgradeOffer::Decision::Upgrade;
}

// Needs an offer. Size, digest and signature are checked in that order, from cheap to costly, and
// nothing is unpacked before all three have passed.
bool PZUpgradeSession::unzipPackage()
{
    const PZUpgradeOffer& offer = *m_configContent;
    const QString package = packageFilePath();
    const qint64 size = QFileInfo(package).size();
    if (size != offer.size) {
        PZ_LOG_ERROR("Version size doesn't match! downloaded [%@], in verion.txt [%ld]", QString::number(size),
                     offer.size);
        return false;
    }
    const QString md5 = fileMD5(package);
    if (md5.isEmpty()) {
        PZ_LOG_ERROR("get file MD5 file!");
        return false;
    }
    // The comparison is case-sensitive, so the offer must hold the digest in the same letter case
    // that fileMD5 returns.
    if (md5 != offer.md5) {
        PZ_LOG_ERROR("MD5 doesn't match! downloaded [%@], in version.txt [%@]", md5, offer.md5);
        return false;
    }
    // The digest comes from the same server as the package; only the signature proves its origin.
    QString reason;
    if (!PZPackageSignature::verify(package, signatureFilePath(), &reason)) {
        PZ_LOG_ERROR("package signature check failed: %@", reason);
        return false;
    }
    const QString unpacked = m_tmpFileSavePath + u'/' + offer.appName;
    // Files of an earlier unpacking would otherwise stay among the new ones and be installed with
    // them.
    removeFileAtPath(unpacked);
    if (!unzipFile(package, m_tmpFileSavePath)) {
        PZ_LOG_ERROR("Unzip file failed! file [%@] to folder:[%@]", package, m_tmpFileSavePath);
        return false;
    }
    // The archive keeps no permissions: the new executable is made runnable again.
    QFile executable(unpacked + u'/' + executableName());
    // The package must carry an executable with the same file name as the running one, since the
    // restart path is built from executableName. The permissions are added to those the file
    // already has.
    if (!QFileInfo(unpacked).isDir() || !QFileInfo(executable.fileName()).isFile()
        || !executable.setPermissions(executable.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner
                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther)) {
        PZ_LOG_ERROR("package holds no application [%@] with [%@]", offer.appName, executableName());
        return false;
    }
    // From here on only the unpacked folder is needed; installUpdate takes it from the temporary
    // folder by its application name.
    removeFileAtPath(package);
    removeFileAtPath(signatureFilePath());
    return true;
}

bool PZUpgradeSession::unzipFile(const QString& archivePath, const QString& extractPath)
{
    PZ_LOG("sourFile=[%@], extractPath=[%@]", archivePath, extractPath);
    const QFileInfo archive(archivePath);
    if (!archive.exists() || archive.isDir())
        return false;
    // Our own unzip: entries that would land outside the folder are refused.
    return ZipFileRender::unzipFile(archivePath, extractPath);
}

void PZUpgradeSession::installUpdate()
{
    PZ_LOG_ENTRY();
    // Downloading is accepted too, because the delegate is asked about installing while that state
    // still stands and may call this method from inside that call.
    if (!m_configContent || (m_state != Downloading && m_state != ReadyToInstall)) {
        PZ_LOG_ERROR("no package ready to install");
        return;
    }
    setState(Installing);
    const QString source = m_tmpFileSavePath + u'/' + m_configContent->appName;
    // The parent of the application folder, as the script copies a whole folder into it: for
    // "/opt/x/run" the bundle is "/opt/x" and the destination "/opt".
    const QString destination = QFileInfo(mainBundlePath()).absolutePath();
    if (!updateRestartApplication(source, destination, m_tmpFileSavePath)) {
        // fail leaves the Installing state alone, so the way back to Idle is made here, before the
        // delegate hears the outcome.
        setState(Idle);
        if (m_delegate)
            m_delegate->upgradeSessionDidFinishUpdate(this, false);
        return;
    }
    // Installed means that the script has started, not that the copy is done. The script works on
    // while this process runs and ends it with kill.
    setState(Installed);
    if (m_delegate)
        m_delegate->upgradeSessionDidFinishUpdate(this, true);
}

bool PZUpgradeSession::updateRestartApplication(const QString& srcPath, const QString& dstPath, const QString& tmpPath)
{
    PZ_LOG("srcPath=%@,dstPath=%@,tmpPath=%@", srcPath, dstPath, tmpPath);
    if (!m_configContent || !PZUpgradeOffer::isPlainName(m_configContent->appName) || !QFileInfo(srcPath).isDir()
        || executableName().isEmpty()) {
        fail(-1, QStringLiteral("no unpacked application"));
        return false;
    }
    // The application keeps the folder name given by the offer, so the new executable may lie in a
    // different folder from the running one.
    const QString newExecutable = dstPath + u'/' + m_configContent->appName + u'/' + executableName();
    // The order is fixed by the scripts, which read these values as $1 to $5.
    const QStringList arguments{QString::number(m_processIdentifier), srcPath, dstPath, tmpPath, newExecutable};
    if (canAccessMainBundlePath())
        return startRestartScript(kUserInstallScript, arguments);
    // Administrator rights only for copying and removing; the restart stays the user's.
    if (!m_privilegedLauncher
        || !m_privilegedLauncher(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), kPrivilegedCopyScript, QString(), srcPath, dstPath})) {
        fail(-1, localizedString(QStringLiteral("Get root privilege failed!")));
        return false;
    }
    // The script waits for srcPath to vanish. The privileged command removes it only after a
    // successful copy, so a failed copy leaves it there and the script gives up after 600
    // one-second waits without killing this process.
    return startRestartScript(kRestartAfterCopyScript, arguments);
}

bool PZUpgradeSession::startRestartScript(const QString& script, const QStringList& arguments)
{
    // Not parented: the script outlives this session, and the process it ends.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("/bin/sh"));
    // With "sh -c" the word after the script text becomes $0, so one extra element goes there and
    // the process identifier arrives as $1.
    process->setArguments(QStringList{QStringLiteral("-c"), script, QString()} + arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // Error output joins standard output, so the readAll below also logs what cp or kill
    // complained about.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Connected before start so that a quick end is not missed. The process frees itself here if
    // this application still runs when the script ends.
    QObject::connect(process, &QProcess::finished, process, [process](int, QProcess::ExitStatus) {
        PZ_LOG("script returned:\n%@", QString::fromUtf8(process->readAll()));
        process->deleteLater();
    });
    process->start();
    if (!process->waitForStarted()) {
        // A process that never started emits no finished signal, so the handler above would not
        // free it.
        delete process;
        fail(-1, QStringLiteral("restart script not started"));
        return false;
    }
    m_restartProcess = process;
    return true;
}

bool PZUpgradeSession::canAccessMainBundlePath() const
{
    const QString bundle = mainBundlePath();
    PZ_LOG("try create tmp file [%@]", bundle + u'/' + kVersionFileName);
    // A probe that has been set replaces the real write test and is asked about the bundle folder
    // only.
    const bool writable = m_accessProbe ? m_accessProbe(bundle) : probeWritable(bundle);
    if (!writable)
        PZ_LOG_ERROR("can't do operation on application dir, so can't auto update version");
    return writable;
}

bool PZUpgradeSession::probeWritable(const QString& bundlePath)
{
    // The copy replaces files in the bundle and may add one beside it.
    for (const QString& folder : {bundlePath, QFileInfo(bundlePath).absolutePath()}) {
        if (!QFileInfo(folder).isDir())
            return false;
        // Creating a file shows what the permission bits alone might not, such as a read-only
        // volume. The temporary file is removed when probe goes out of scope at the end of each
        // pass.
        QTemporaryFile probe(folder + QStringLiteral("/.macagentver-XXXXXX"));
        if (!probe.open())
            return false;
    }
    return true;
}

// An empty or absent path counts as success, so callers can clear files that may never have been
// written; false means that something is still there.
bool PZUpgradeSession::removeFileAtPath(const QString& path)
{
    if (path.isEmpty() || !itemExists(path))
        return true;
    PZ_LOG("sourceFile=%@", path);
    // A link goes itself, never what it points to.
    if (removeFilePath(path))
        return true;
    PZ_LOG("Could not remove old files. Error:%@", QStringLiteral("not removed: ") + path);
    return false;
}
