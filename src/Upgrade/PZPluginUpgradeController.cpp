/*
 * Runs an upgrade as a chain of downloads: the configuration, then the package, then its
 * signature, each started from the completion callback of the one before. After the first, the
 * configured plug-in name is looked up in the plug-in folders and the chain stops if it is found.
 * Once the signature verifies, the package is unpacked in the temporary folder, copied to the
 * install folder and its plug-in linked. m_isBeUpgradeing spans the chain and keeps timer ticks
 * out; m_httpConnection is the one connection whose results count. Package paths are built from
 * m_config, so parsing must come before them.
 */
#include "Upgrade/PZPluginUpgradeController.h"

#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/ZipFileRender.h"
#include "Platform/Bundle.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/RunningApplications.h"
#include "Upgrade/PZPackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>

namespace {

const QString kConfigFileName = QStringLiteral("RaveloApp_config.json");
const QString kInstallScriptName = QStringLiteral("PlenzoApp_install.sh");
const QString kTagConfig = QStringLiteral("downloadConfigFile");
const QString kTagPackage = QStringLiteral("downloadNewPackage");
const QString kTagSignature = QStringLiteral("downloadPackageSignature");
const QString kTagScript = QStringLiteral("downloadInstallScriptFile");
const QString kMeetBundleIdentifier = QStringLiteral("rur.edided.izur");
const QString kPluginLinkName = QStringLiteral("oVelaApplicationPlugin.plugin");
const QString kSignatureSuffix = QStringLiteral(".sig");

// exists() follows links and is false for a link whose target is gone; the second test still finds
// such a link, so it can be removed.
bool itemExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A bundle is recognised by the WebPluginName in its Info.plist, not by its file name.
QString pluginNameOfBundle(const QString& bundlePath)
{
    return PropertyList::dictionaryWithContentsOfFile(bundlePath + QStringLiteral("/Contents/Info.plist"))
        .value(QStringLiteral("WebPluginName"))
        .toString();
}

}  // namespace

PZPluginUpgradeController::PZPluginUpgradeController(QObject* parent)
    : QObject(parent)
    , m_pluginFolders{Paths::internetPlugInsFolder(), Paths::systemInternetPlugInsFolder()}
{
}

PZPluginUpgradeController::~PZPluginUpgradeController()
{
    // The QPointer turns null once its connection is destroyed, so one already deleted is not
    // deleted a second time.
    delete m_httpConnection;
}

// The first check runs at once, without waiting for an interval. Calling this again replaces the
// timer, so there is one timer and its 180 seconds start anew.
void PZPluginUpgradeController::startUpgradeTimer()
{
    PZ_LOG_ENTRY();
    startUpgrade();
    killUpgradeTimer();
    m_upgradeTimer = new QTimer(this);
    m_upgradeTimer->setInterval(kCheckIntervalMs);
    connect(m_upgradeTimer, &QTimer::timeout, this, &PZPluginUpgradeController::upgradeTimeOut);
    m_upgradeTimer->start();
}

void PZPluginUpgradeController::killUpgradeTimer()
{
    if (!m_upgradeTimer)
        return;
    m_upgradeTimer->stop();
    // deleteLater keeps the object alive until control is back in the event loop, which matters
    // when this is reached from the timer's own timeout signal.
    m_upgradeTimer->deleteLater();
    m_upgradeTimer = nullptr;
}

void PZPluginUpgradeController::upgradeTimeOut()
{
    PZ_LOG_ENTRY();
    // A tick that falls into a running chain is skipped, not queued; the next tick tries again.
    if (!m_isBeUpgradeing)
        startUpgrade();
}

bool PZPluginUpgradeController::startUpgrade()
{
    PZ_LOG_ENTRY();
    if (isApplicationAlive()) {
        PZ_LOG("Plenzo application is alive, quit upgrade");
        return false;
    }
    m_tmpSavePath = Paths::mapHomeRelativePath(QStringLiteral("Library/Application Support/Ravelo/tmp"));
    if (!isDirectoryPath(m_tmpSavePath) && !createDirectory(m_tmpSavePath)) {
        PZ_LOG("can't create tmp save folder in user's application path.");
        return false;
    }
    // Set before the first request so that ticks stay out during the asynchronous steps. A true
    // result means that a run has begun, not that something was installed.
    m_isBeUpgradeing = true;
    downloadConfigFile();
    return true;
}

QUrl PZPluginUpgradeController::clientFileURL(const QString& relativePath) const
{
    // The path is set decoded, so "?" or "#" in a name stays part of the path.
    QUrl url(Bundle::serviceBaseURL());
    // With a base path of "/x" and the relative path "a/b.zip" the result is "/x/client/a/b.zip".
    url.setPath(StringFormat::fill(QStringLiteral("%@/client/%@"), url.path(), relativePath), QUrl::DecodedMode);
    return url;
}

QString PZPluginUpgradeController::packageFilePath() const
{
    // The server path may have folders, but the local file lies directly in the temporary folder:
    // "a/b.zip" is saved as "b.zip".
    return m_tmpSavePath + u'/' + PZPluginConfig::lastComponent(m_config.applicationPkg);
}

QString PZPluginUpgradeController::signatureFilePath() const
{
    return packageFilePath() + kSignatureSuffix;
}

QString PZPluginUpgradeController::expandedInstallPath() const
{
    // "~/Library/Application Support/<folder>" through the one path mapping.
    QString path = m_config.installPath;
    // Dropping the two characters "~/" leaves the home-relative path that the mapping takes.
    if (path.startsWith(QLatin1String("~/")))
        return Paths::mapHomeRelativePath(path.mid(2));
    return path;
}

QString PZPluginUpgradeController::installedApplicationPath() const
{
    return expandedInstallPath() + u'/' + m_config.applicationName;
}

QString PZPluginUpgradeController::pluginLinkPath()
{
    return Paths::internetPlugInsFolder() + u'/' + kPluginLinkName;
}

void PZPluginUpgradeController::downloadConfigFile()
{
    PZ_LOG_ENTRY();
    m_configFilePath = m_tmpSavePath + u'/' + kConfigFileName;
    // An older copy goes first, so that what is read after the download cannot be left over from
    // an earlier run.
    removeFileAtPath(m_configFilePath);
    startDownload(kTagConfig, clientFileURL(kConfigFileName), m_configFilePath);
}

void PZPluginUpgradeController::downloadNewPackage()
{
    PZ_LOG_ENTRY();
    // Package and signature are cleared together, so a signature from an earlier run is never
    // paired with the new package.
    removeFileAtPath(packageFilePath());
    removeFileAtPath(signatureFilePath());
    startDownload(kTagPackage, clientFileURL(m_config.applicationPkg), packageFilePath());
}

void PZPluginUpgradeController::downloadPackageSignature()
{
    PZ_LOG_ENTRY();
    // The suffix is added to the full server path, so "a/b.zip" asks for "a/b.zip.sig", while the
    // local signature lies beside the local package.
    startDownload(kTagSignature, clientFileURL(m_config.applicationPkg + kSignatureSuffix), signatureFilePath());
}

void PZPluginUpgradeController::downloadInstallScriptFile()
{
    PZ_LOG_ENTRY();
    m_installScriptFilePath = m_tmpSavePath + u'/' + kInstallScriptName;
    removeFileAtPath(m_installScriptFilePath);
    startDownload(kTagScript, clientFileURL(kInstallScriptName), m_installScriptFilePath);
}

void PZPluginUpgradeController::startDownload(const QString& tag, const QUrl& url, const QString& path)
{
    // The previous connection may be the one whose callback runs now.
    if (m_httpConnection)
        m_httpConnection->deleteLater();
    // From here on, callbacks of the replaced connection no longer match m_httpConnection and are
    // ignored, apart from the response-body callback, which just logs.
    m_httpConnection = new HttpConnection(this, tag, this);
    m_httpConnection->setStallTimeout(m_stallTimeoutMs);
    m_httpConnection->downloadFile(url, path);
}

void PZPluginUpgradeController::endRun()
{
    // Lets the next tick start a run again. Files are not touched here; callers remove theirs
    // first where needed.
    m_isBeUpgradeing = false;
}

void PZPluginUpgradeController::onProgress(HttpConnection* connection, const QString& tag, qint32 completedBytes,
                                           qint32 totalBytes)
{
    if (connection != m_httpConnection)
        return;
    PZ_LOG("tag [%@] completed [%d] total [%d]", tag, completedBytes, totalBytes);
}

void PZPluginUpgradeController::onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(
    HttpConnection* connection, const QString& tag, qint32 statusCode, const QString& mimeType, const QByteArray& body)
{
    Q_UNUSED(connection);
    PZ_LOG("tag [%@] status [%d] type [%@] bytes [%d]", tag, statusCode, mimeType, qint32(body.size()));
}

// Files are left in place here: the next run removes the old configuration before fetching it, and
// downloadNewPackage does the same for the package and signature.
void PZPluginUpgradeController::onError(HttpConnection* connection, const QString& tag, const HttpError& error)
{
    if (connection != m_httpConnection)
        return;
    Q_UNUSED(tag);
    PZ_LOG("error=%@", error.description);
    endRun();
}

void PZPluginUpgradeController::onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag,
                                                             qint32 statusCode)
{
    if (connection != m_httpConnection)
        return;
    if (statusCode != 200) {
        PZ_LOG("HttpConnection statusCode != 200");
        // A failed configuration request removes its own file only, since m_config may still hold
        // the names of an earlier run.
        if (tag == kTagConfig) {
            removeFileAtPath(m_configFilePath);
        } else if (tag == kTagPackage || tag == kTagSignature) {
            removeFileAtPath(packageFilePath());
            removeFileAtPath(signatureFilePath());
            removeFileAtPath(m_configFilePath);
        }
        endRun();
        return;
    }
    // The tag tells which step has finished and so which one follows.
    if (tag == kTagConfig) {
        onConfigFileReady();
    } else if (tag == kTagScript) {
        PZ_LOG("download InstallScriptFile");
    } else if (tag == kTagPackage) {
        // Nothing is touched before the package's signature is checked.
        if (!QFileInfo(packageFilePath()).isFile()) {
            PZ_LOG_ERROR("install package not exist in.");
            removeFileAtPath(m_configFilePath);
            endRun();
            return;
        }
        downloadPackageSignature();
    } else if (tag == kTagSignature) {
        onPackageSignatureReady();
    }
}

void PZPluginUpgradeController::onConfigFileReady()
{
    QFile file(m_configFilePath);
    if (!file.exists()) {
        endRun();
        return;
    }
    QString text;
    if (file.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // decode() returns a lazy result, and assigning it to the QString is what runs the
        // decoder, so hasError() has to be asked afterwards.
        text = decoder.decode(file.readAll());
        if (decoder.hasError())
            text = QString();
    }
    // Null stands for both a file that could not be opened and one that is not valid UTF-8.
    if (text.isNull()) {
        PZ_LOG("HttpConnection read PlenzoApp_config.json failed!");
        endRun();
        return;
    }
    // The order matters: isNeedUpgrade compares with the plug-in name that parseConfig has just
    // stored.
    if (parseConfig(text) && isNeedUpgrade()) {
        downloadNewPackage();
        return;
    }
    PZ_LOG("needn't upgrade");
    endRun();
}

void PZPluginUpgradeController::onPackageSignatureReady()
{
    const QString package = packageFilePath();
    QString reason;
    const bool verified = PZPackageSignature::verify(package, signatureFilePath(), &reason);
    // The signature has served its purpose whether or not it matched, so it is removed before the
    // result is looked at.
    removeFileAtPath(signatureFilePath());
    if (!verified) {
        PZ_LOG_ERROR("install package signature check failed: %@", reason);
        removeFileAtPath(package);
        removeFileAtPath(m_configFilePath);
        endRun();
        return;
    }
    // The result is not used: package and configuration are removed either way, and a later run
    // decides afresh from the plug-ins it finds.
    installPackage(package, m_config.applicationName);
    removeFileAtPath(package);
    removeFileAtPath(m_configFilePath);
    endRun();
}

bool PZPluginUpgradeController::parseConfig(const QString& text)
{
    const PZPluginConfig::Result result = m_config.parse(text);
    // An unreadable record leaves the file on disk; with the other results its content is already
    // in m_config.
    if (result != PZPluginConfig::Result::RecordUnreadable)
        removeFileAtPath(m_configFilePath);
    if (result != PZPluginConfig::Result::Accepted) {
        // This method is public, so a refusal ends the run for a direct caller too, not just
        // through onConfigFileReady.
        m_isBeUpgradeing = false;
        return false;
    }
    return true;
}

// Presence by name is the whole test. No version number is compared, so a new release is noticed
// only when the configured plug-in name differs from the installed one.
bool PZPluginUpgradeController::isNeedUpgrade() const
{
    QSet<QString> seen;
    for (const QString& folder : m_pluginFolders) {
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& entry : entries) {
            // A name counts once, in the first folder that has it. If both folders hold
            // "x.plugin", the second copy is not examined even when the first does not match, so
            // the order of m_pluginFolders matters.
            if (seen.contains(entry))
                continue;
            seen.insert(entry);
            const QString path = folder + u'/' + entry;
            // The name tests come before the plist is read. Lower-casing lets the link name
            // "oVelaApplicationPlugin.plugin" match, and exists() follows the link, so a link with
            // a missing target does not count as installed.
            if (QFileInfo(entry).suffix() != QLatin1String("plugin")
                || !entry.toLower().contains(QLatin1String("ovelaapplication"))
                || !QFileInfo::exists(path + QStringLiteral("/Contents/Info.plist")))
                continue;
            if (pluginNameOfBundle(path) == m_config.pluginName)
                return false;
        }
    }
    return true;
}

bool PZPluginUpgradeController::isApplicationAlive() const
{
    return RunningApplications::isRunning(kMeetBundleIdentifier);
}

// Does not check the signature itself; onPackageSignatureReady does so before calling. appName
// must equal m_config.applicationName, because the package is unpacked under the first and
// installed under the second.
bool PZPluginUpgradeController::installPackage(const QString& packagePath, const QString& appName)
{
    PZ_LOG("pkg path [%@] app [%@]", packagePath, appName);
    // Asked again because the application may have been started while the downloads ran.
    if (isApplicationAlive()) {
        PZ_LOG("Application alive now, quit insatll package");
        return false;
    }
    if (!QFileInfo(packagePath).isFile()) {
        PZ_LOG("install package not exist in.");
        return false;
    }
    // Unpacked in the temporary folder first: a broken package changes nothing else.
    const QString unpacked = m_tmpSavePath + u'/' + appName;
    // An unpacked copy from an earlier attempt must go, or its files could mix with the new ones
    // and pass the existence test below.
    removeFileAtPath(unpacked);
    if (!unzipFile(packagePath, m_tmpSavePath)) {
        PZ_LOG("install package can't be unzipped.");
        removeFileAtPath(unpacked);
        return false;
    }
    removeFileAtPath(packagePath);
    if (!itemExists(unpacked)) {
        PZ_LOG("install package unzipped to incorrect path.");
        return false;
    }
    // The older copy goes only once a verified package has brought its successor.
    removeFileAtPath(Paths::mapHomeRelativePath(QStringLiteral("Applications/") + appName));

    const QString installFolder = expandedInstallPath();
    if (!isDirectoryPath(installFolder) && !createDirectory(installFolder)) {
        PZ_LOG("can't create install folder in user's application path.");
        removeFileAtPath(unpacked);
        return false;
    }
    // An application folder of "Ravelo/tmp" makes both folders the same, and the unpacked
    // application is then already in place. Without this test the removal below would delete the
    // only new copy. Canonical paths also catch folders that are equal through a link.
    const bool sameFolder = QDir(installFolder).canonicalPath() == QDir(m_tmpSavePath).canonicalPath();
    if (!sameFolder) {
        removeFileAtPath(installedApplicationPath());
        if (!copyFolderAtPath(unpacked, installedApplicationPath())) {
            PZ_LOG("copy package to install path failed.");
            removeFileAtPath(unpacked);
            m_isBeUpgradeing = false;
            return false;
        }
        removeFileAtPath(unpacked);
    }

    // Looked up only now because it reads the Frameworks folder of the installed application,
    // which has to be in its final place.
    const QString bundleName = pluginBundleName();
    if (bundleName.isEmpty()) {
        PZ_LOG_ERROR("no plug-in named [%@] in the installed application", m_config.pluginName);
        return false;
    }
    const QString linkPath = pluginLinkPath();
    // QFile::link does not replace an existing entry, so the old link has to be removed before the
    // new one is made.
    removeFileAtPath(linkPath);
    // The user's plug-in folder may not exist yet, and a link cannot be made in a missing folder.
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    createShortcutForFile(installedApplicationPath() + QStringLiteral("/Contents/Frameworks/") + bundleName, linkPath);
    return true;
}

// Returns the entry's name, not its path: the first match in name order, or an empty string when
// none carries the configured plug-in name.
QString PZPluginUpgradeController::pluginBundleName() const
{
    const QString frameworks = installedApplicationPath() + QStringLiteral("/Contents/Frameworks");
    const QStringList entries = QDir(frameworks).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (pluginNameOfBundle(frameworks + u'/' + entry) == m_config.pluginName)
            return entry;
    }
    return QString();
}

// True means that nothing is left at the path, so an empty or absent path is a success and callers
// can clear paths without testing them first.
bool PZPluginUpgradeController::removeFileAtPath(const QString& path)
{
    if (path.isEmpty() || !itemExists(path))
        return true;
    // A link goes itself, never what it points to.
    if (removeFilePath(path))
        return true;
    PZ_LOG("Could not remove old files. Error:%@", QStringLiteral("not removed: ") + path);
    return false;
}

bool PZPluginUpgradeController::unzipFile(const QString& archivePath, const QString& extractPath)
{
    PZ_LOG("sourFile=[%@], extractPath=[%@]", archivePath, extractPath);
    const QFileInfo archive(archivePath);
    if (!archive.exists() || archive.isDir())
        return false;
    // Our own unzip, which refuses entries that would land outside the folder.
    return ZipFileRender::unzipFile(archivePath, extractPath);
}

bool PZPluginUpgradeController::copyFolderAtPath(const QString& source, const QString& destination)
{
    PZ_LOG("Will copy report at path %@ to path %@", source, destination);
    if (!isDirectoryPath(m_tmpSavePath)) {
        PZ_LOG("Destination file is not exist.");
        return false;
    }
    if (!itemExists(source)) {
        PZ_LOG("Source file is not exist.");
        return false;
    }
    if (!copyFilePath(source, destination)) {
        PZ_LOG("Could not copy report at path %@ to path %@.", source, destination);
        return false;
    }
    return true;
}

bool PZPluginUpgradeController::createShortcutForFile(const QString& target, const QString& linkPath)
{
    PZ_LOG("sourceFile=[%@], dstFile=[%@]", target, linkPath);
    return QFile::link(target, linkPath);
}

bool PZPluginUpgradeController::runInstllScript(const QString& scriptPath, const QString& installPath,
                                                const QString& tmpPath)
{
    QString reason;
    // The signature is expected beside the script, under the script's own path with ".sig" added.
    if (!PZPackageSignature::verify(scriptPath, scriptPath + kSignatureSuffix, &reason)) {
        PZ_LOG_ERROR("install script signature check failed: %@", reason);
        return false;
    }
    PZ_LOG("shell script path: %@", scriptPath);
    QProcess process;
    // A script that tries to read input gets end of file at once instead of waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    // The shell takes scriptPath as $0, so the script sees installPath as $1 and tmpPath as $2.
    process.start(QStringLiteral("/bin/sh"), {scriptPath, installPath, tmpPath});
    if (!process.waitForStarted())
        return false;
    // -1 means no time limit: the calling thread is blocked until the script ends. The exit code
    // is not examined, so the true below says that the script ran, not that it succeeded.
    process.waitForFinished(-1);
    PZ_LOG("script returned:\n%@", QString::fromUtf8(process.readAllStandardOutput()));
    return true;
}
