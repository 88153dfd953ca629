/*
 * Drives an upgrade as a chain of download callbacks: the version file, then the package, then its
 * signature, told apart by their tags. One connection is current at a time, and callbacks that
 * change the session first compare themselves with it, so a replaced or cancelled download has no
 * effect. Once the signature is there, the package is checked and unpacked for a look inside,
 * which sets m_packageVersion and so opens the way for installUpdate(). Installing runs the helper
 * to its end and only then starts the restart script. Delegate calls are made directly, so the
 * state may have changed when they return.
 */
#include "SelfUpgrade/PZUpgradeSession.h"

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
#include "SelfUpgrade/PZUpgradeInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Handed to the connection by startDownload() and compared again in the callbacks to pick the next
// step.
const QString kTagConfig = QStringLiteral("downloadConfigFile");
const QString kTagPackage = QStringLiteral("downloadNewPackage");
const QString kTagSignature = QStringLiteral("downloadPackageSignature");

// exists() follows links, so a link with a missing target would count as absent; isSymLink()
// catches it.
bool itemExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

const QString PZUpgradeSession::kVersionFileName = QStringLiteral("macagentver.txt");

// Only after the helper has installed the new version: the old one is asked
// to end as a quit ends it (SIGTERM: a recording is kept, transfers are let
// go), and the new one starts once it has, not beside it.
const QString PZUpgradeSession::kRestartScript = QStringLiteral(
    "kill -TERM \"$1\" 2>/dev/null\n"
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
    "setsid -f \"$2\" </dev/null >/dev/null 2>&1\n"
    "echo \"restarted $2\"\n");

PZUpgradeSession::PZUpgradeSession(QObject* parent)
    : QObject(parent)
    , m_installedExecutable(QCoreApplication::applicationFilePath())
    , m_processIdentifier(QCoreApplication::applicationPid())
    , m_privilegedLauncher(&TaskPrivilegedTask::launchWithRootPrivilege)
{
    // The early return below leaves m_created false, which is how the caller learns that the
    // session has no folder to work in.
    m_tmpFileSavePath = Paths::mapHomeRelativePath(QStringLiteral("Library/Application Support/Plenzo/tmp"));
    if (!isDirectoryPath(m_tmpFileSavePath) && !createDirectory(m_tmpFileSavePath)) {
        PZ_LOG("can't create tmp save folder in user's application path.");
        return;
    }
    m_created = true;
    setState(Idle);
}

PZUpgradeSession::~PZUpgradeSession()
{
    // Deleted while the members its callbacks use still exist. The pointer is null when the
    // connection is already gone, and deleting null does nothing.
    delete m_httpConnection;
}

void PZUpgradeSession::setState(int state)
{
    // Stored before the delegate is told, so a delegate that asks for state() sees the new value
    // and may start the next step from inside the call.
    m_state = state;
    if (m_delegate)
        m_delegate->upgradeSessionDidChangeState(this, state);
}

QString PZUpgradeSession::mainBundlePath() const
{
    // "/opt/app/bin/tool" gives the folder "/opt/app/bin" and then the prefix "/opt/app". An
    // executable outside a bin/ folder has no prefix, and updateRestartApplication() then refuses
    // to install.
    const QFileInfo folder(QFileInfo(m_installedExecutable).absolutePath());
    if (m_installedExecutable.isEmpty() || folder.fileName() != QLatin1String("bin"))
        return QString();
    return folder.absolutePath();
}

QString PZUpgradeSession::installHelper() const
{
    if (!m_installHelper.isEmpty())
        return m_installHelper;
    const QString prefix = mainBundlePath();
    return prefix.isEmpty() ? QString() : prefix + QStringLiteral("/lib/ravelo/") + PZUpgradeInstall::kHelperName;
}

QString PZUpgradeSession::unpackFolder() const
{
    return m_tmpFileSavePath + QStringLiteral("/unpacked");
}

void PZUpgradeSession::removeUnpacked()
{
    // With an empty base the folder would read "/unpacked", at the root of the file system.
    if (!m_tmpFileSavePath.isEmpty())
        QDir(unpackFolder()).removeRecursively();
}

// Used both to look for the program in the package and to start it after the install, so a new
// version must keep the file name of the installed one.
QString PZUpgradeSession::executableName() const
{
    return QFileInfo(m_installedExecutable).fileName();
}

QString PZUpgradeSession::packageFilePath() const
{
    // Empty without an offer; removeFileAtPath() takes an empty path as nothing to do, so
    // discardDownload() can run at any stage.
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
    // A base path of "/api" and the name "a.zip" give "/api/client/a.zip".
    url.setPath(StringFormat::fill(QStringLiteral("%@/client/%@"), url.path(), name), QUrl::DecodedMode);
    m_httpConnection = new HttpConnection(this, tag, this);
    m_httpConnection->downloadFile(url, path);
}

void PZUpgradeSession::checkForUpdate()
{
    PZ_LOG_ENTRY();
    setState(Checking);
    // Forgetting the old offer and package version first means nothing from an earlier round can
    // be installed while this check runs.
    m_configContent.reset();
    m_packageVersion.clear();
    m_configFilePath = m_tmpFileSavePath + u'/' + kVersionFileName;
    // A leftover file must not be read as the answer to this check.
    removeFileAtPath(m_configFilePath);
    startDownload(kTagConfig, kVersionFileName, m_configFilePath);
}

void PZUpgradeSession::downloadNewPackage()
{
    PZ_LOG_ENTRY();
    // The name becomes part of a local path: "../x" would make the removals and the download below
    // leave the temporary folder. decide() tests the same, but this method can also be called
    // without it.
    if (!m_configContent || !PZUpgradeOffer::isPlainName(m_configContent->name)) {
        fail(-1, QStringLiteral("no package offered"));
        return;
    }
    setState(Downloading);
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
        // Once this is null, a late callback of the cancelled connection no longer matches and is
        // dropped. The offer and the files on disk are kept.
        m_httpConnection = nullptr;
    }
    setState(Idle);
}

// The delegate hears of the failure first and may call cancelUpdate() itself; the state is then
// already Idle and is not announced twice. Installing is left alone because installUpdate() ends
// that state on its own.
void PZUpgradeSession::fail(int code, const QString& description)
{
    if (m_delegate)
        m_delegate->upgradeSessionDidFailWithErrorCode(this, code, description);
    // Without a delegate that cancels, a failed session still returns to idle.
    if (m_state != Idle && m_state != Installing)
        setState(Idle);
}

void PZUpgradeSession::discardDownload()
{
    // Clearing the version is what makes installUpdate() refuse from here on. The offer itself
    // stays, since the paths removed below are built from its name.
    m_packageVersion.clear();
    removeUnpacked();
    removeFileAtPath(m_configFilePath);
    removeFileAtPath(packageFilePath());
    removeFileAtPath(signatureFilePath());
}

void PZUpgradeSession::onProgress(HttpConnection* connection, const QString& tag, qint32 completedBytes,
                                  qint32 totalBytes)
{
    if (connection != m_httpConnection || tag != kTagPackage)
        return;
    // An offer without a size passes -1, and the connection's own total is used instead.
    const double fraction = PZUpgradeOffer::progressFraction(completedBytes, totalBytes, m_configContent ? m_configContent->size : -1);
    PZ_LOG("upload new package with progrss, %f", fraction);
    if (m_delegate)
        m_delegate->upgradeSessionDidChangeProgress(this, fraction);
}

// Only logs; the next step is started by onReadyWithTagWithStatusCode().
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
    // An error of an abandoned connection would otherwise delete the files of the download that
    // replaced it.
    if (connection != m_httpConnection)
        return;
    PZ_LOG("tag=%@,error=%@", tag, error.description);
    discardDownload();
    fail(error.code, error.localizedFailureReason.isEmpty() ? error.description : error.localizedFailureReason);
}

void PZUpgradeSession::onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode)
{
    PZ_LOG("tag=%@,statusCode=%d", tag, statusCode);
    if (connection != m_httpConnection)
        return;
    // Whatever came with another status is not the wanted file, so it is thrown away, and the
    // status itself, such as 404, becomes the error code.
    if (statusCode != 200) {
        PZ_LOG("HttpConnection statusCode != 200");
        discardDownload();
        fail(statusCode, QStringLiteral("network error"));
        return;
    }
    // These steps may start another download and so replace the connection that is calling right
    // now, which is why startDownload() uses deleteLater() and not delete.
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
    // Removed as soon as it is in memory, so no outcome below leaves it behind.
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
        // The delegate may have cancelled or started the download in the call above; only an
        // untouched check goes on by itself.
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
    if (!QFileInfo(packageFilePath()).isFile()) {
        PZ_LOG_ERROR("new package missing after download");
        discardDownload();
        fail(-1, QStringLiteral("package missing"));
        return;
    }
    // The state stays Downloading until the signature has arrived too. The remote name and the
    // local path both come from signatureFileName(), so they are formed alike.
    startDownload(kTagSignature, PZPackageSignature::signatureFileName(m_configContent->name), signatureFilePath());
}

void PZUpgradeSession::onSignatureReady()
{
    // Covers all checks, not just unpacking, so "zip file failed" also reports a wrong size,
    // digest, signature or version.
    if (!unzipPackage()) {
        PZ_LOG_ERROR("unzip Package failed!");
        discardDownload();
        fail(-1, QStringLiteral("zip file failed"));
        return;
    }
    if (m_delegate)
        m_delegate->upgradeSessionWantsToInstallUpdate(this, m_packageVersion);
    // The delegate may have installed or cancelled meanwhile.
    if (m_state == Downloading)
        setState(ReadyToInstall);
}

bool PZUpgradeSession::isNeedUpgrade() const
{
    if (!m_configContent)
        return false;
    const PZUpgradeOffer::Decision decision = m_configContent->decide(
        Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")), PZUpgradeOffer::runtimeVersionNumber());
    if (decision == PZUpgradeOffer::Decision::NeedsNewerSystem)
        PZ_LOG("deployment Version issue!,deployment target = %f", m_configContent->deploymentTarget);
    // Every decision but Upgrade is a plain no to the caller; only the one about the system is
    // logged.
    return decision == PZUpgradeOffer::Decision::Upgrade;
}

// Needs an offer, which it dereferences at once. The checks run from cheap to costly, and nothing
// is unpacked before the signature holds. m_packageVersion is set only after the last one has
// passed.
bool PZUpgradeSession::unzipPackage()
{
    const PZUpgradeOffer& offer = *m_configContent;
    const QString package = packageFilePath();
    const qint64 size = QFileInfo(package).size();
    // An offer without a usable size holds -1, which no file has, so it is refused here.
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
    // An exact text comparison, letter case included. An offer without a digest fails too, since
    // the computed one is not empty at this point.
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
    // Unpacked in a folder of its own, so no entry can land on the package or its signature.
    removeUnpacked();
    const QString unpacked = unpackFolder() + u'/' + offer.appName;
    if (!createDirectory(unpackFolder()) || !unzipFile(package, unpackFolder())) {
        PZ_LOG_ERROR("Unzip file failed! file [%@] to folder:[%@]", package, unpackFolder());
        return false;
    }
    // The version file only suggests; the version that counts is the one the signed package states.
    const QString version = PZUpgradeInstall::packageVersion(unpacked);
    const QString running = Bundle::infoValue(QStringLiteral("CFBundleShortVersionString"));
    // Like the version, this must be read before the unpacked folder is removed below.
    const bool holdsProgram = QFileInfo(unpacked + QStringLiteral("/bin/") + executableName()).isFile();
    // The helper unpacks its own copy of the package: this one was only read.
    removeUnpacked();
    if (!holdsProgram) {
        PZ_LOG_ERROR("package holds no application [%@] with [bin/%@]", offer.appName, executableName());
        return false;
    }
    // If the version file offers 3.0 but the package states 2.0 while 2.1 is running, the package
    // is refused.
    if (!PZUpgradeInstall::isNewer(version, running)) {
        PZ_LOG_ERROR("package version [%@] is not newer than [%@]", version, running);
        return false;
    }
    m_packageVersion = version;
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
    // Downloading is allowed because the delegate may call this from
    // upgradeSessionWantsToInstallUpdate(), before onSignatureReady() has moved on to
    // ReadyToInstall.
    if (!m_configContent || m_packageVersion.isEmpty() || (m_state != Downloading && m_state != ReadyToInstall)) {
        PZ_LOG_ERROR("no package ready to install");
        return;
    }
    // Set before the helper runs: its event loop can deliver other calls meanwhile, and a second
    // installUpdate() is turned away by the state test above.
    setState(Installing);
    const bool installed = updateRestartApplication(packageFilePath(), mainBundlePath(), m_tmpFileSavePath);
    // The helper reads the package and signature from the temporary folder, so they may go only
    // now that it has ended. This also clears the version, so another install needs a new
    // download.
    discardDownload();
    if (!installed) {
        // A failed install is a failed upgrade: the next check may run.
        setState(Idle);
        if (m_delegate)
            m_delegate->upgradeSessionDidFinishUpdate(this, false);
        return;
    }
    setState(Installed);
    if (m_delegate)
        m_delegate->upgradeSessionDidFinishUpdate(this, true);
}

// A true result means the helper has installed the version and the restart script has started, not
// that the restart is complete. tmpPath is only logged.
bool PZUpgradeSession::updateRestartApplication(const QString& packagePath, const QString& prefix, const QString& tmpPath)
{
    PZ_LOG("srcPath=%@,dstPath=%@,tmpPath=%@", packagePath, prefix, tmpPath);
    const QString helper = installHelper();
    if (prefix.isEmpty() || helper.isEmpty() || executableName().isEmpty() || !QFileInfo(packagePath).isFile()) {
        fail(-1, QStringLiteral("no installed copy to upgrade"));
        return false;
    }
    // The helper takes the package and its signature from here and trusts neither.
    const QStringList arguments{packagePath, signatureFilePath(), prefix};
    // Decides who runs the helper: this process when the prefix is writable, otherwise the
    // privileged launcher, with the same arguments.
    if (canAccessMainBundlePath()) {
        if (!runInstallHelper(helper, arguments)) {
            fail(-1, QStringLiteral("install failed"));
            return false;
        }
    } else if (!m_privilegedLauncher || !m_privilegedLauncher(helper, arguments)) {
        // Refused rights and a failed install alike: the launcher answers YES only for a completed install.
        fail(-1, localizedString(QStringLiteral("Get root privilege failed!")));
        return false;
    }
    const QString newExecutable = prefix + QStringLiteral("/bin/") + executableName();
    return startRestartScript(kRestartScript, {QString::number(m_processIdentifier), newExecutable});
}

bool PZUpgradeSession::runInstallHelper(const QString& helper, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(helper);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The windows keep drawing while the files are copied.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // finished() is not emitted for a program that never started, so the loop would wait forever
    // without this.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    // start() can fail at once, and a quit() sent before exec() has no effect, so the loop is
    // entered only while there is something to wait for.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    PZ_LOG("install helper returned %d:\n%@", process.exitCode(), QString::fromUtf8(process.readAll()));
    // exitCode() alone is not enough: it is 0, the same as Installed, for a helper that never
    // started, and it means nothing after a crash.
    return process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == PZUpgradeInstall::Installed;
}

bool PZUpgradeSession::startRestartScript(const QString& script, const QStringList& arguments)
{
    // Not parented: the script outlives this session, and the process it ends.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("/bin/sh"));
    // With -c the shell takes the next argument as $0; the empty string fills that place, so the
    // process number becomes $1 and the executable $2.
    process->setArguments(QStringList{QStringLiteral("-c"), script, QString()} + arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::finished, process, [process](int, QProcess::ExitStatus) {
        PZ_LOG("script returned:\n%@", QString::fromUtf8(process->readAll()));
        process->deleteLater();
    });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        fail(-1, QStringLiteral("restart script not started"));
        return false;
    }
    // A guarded pointer: it turns null when the finished handler above lets the process delete
    // itself.
    m_restartProcess = process;
    return true;
}

bool PZUpgradeSession::canAccessMainBundlePath() const
{
    const QString bundle = mainBundlePath();
    PZ_LOG("try create tmp file [%@]", bundle + QStringLiteral("/bin/") + kVersionFileName);
    // A probe set from outside replaces the real one; without a prefix neither is asked.
    const bool writable = !bundle.isEmpty() && (m_accessProbe ? m_accessProbe(bundle) : probeWritable(bundle));
    if (!writable)
        PZ_LOG_ERROR("can't do operation on application dir, so can't auto update version");
    return writable;
}

bool PZUpgradeSession::probeWritable(const QString& bundlePath)
{
    // The helper replaces the program in bin/ and exchanges lib/ravelo inside lib/.
    for (const QString& folder : {bundlePath + QStringLiteral("/bin"), bundlePath + QStringLiteral("/lib")}) {
        if (!QFileInfo(folder).isDir())
            return false;
        // Creating a file tests what permission bits don't show, such as a read-only mount. The
        // probe file is deleted at the end of each pass, so nothing stays in the prefix.
        QTemporaryFile probe(folder + QStringLiteral("/.macagentver-XXXXXX"));
        if (!probe.open())
            return false;
    }
    return true;
}

bool PZUpgradeSession::removeFileAtPath(const QString& path)
{
    // Nothing to remove counts as success, so callers can clean up without first looking at what
    // is there.
    if (path.isEmpty() || !itemExists(path))
        return true;
    PZ_LOG("sourceFile=%@", path);
    // A link goes itself, never what it points to.
    if (removeFilePath(path))
        return true;
    PZ_LOG("Could not remove old files. Error:%@", QStringLiteral("not removed: ") + path);
    return false;
}
