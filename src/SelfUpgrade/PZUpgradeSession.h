#pragma once
// One self-upgrade of the application: fetches the service's version file,
// downloads a newer package with its detached signature, checks size, digest,
// signature and the version the package itself states, and on request
// installs it. The "application bundle" is the installed prefix (the folder
// above the executable's bin/). The install helper (PZUpgradeInstall) checks
// the package again on its own and lays it into the prefix, with
// administrator rights only when the prefix cannot be written; only when it
// has succeeded is the running process ended and the new executable started
// as the user.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "SDK/HttpConnectionDelegate.h"
#include "SelfUpgrade/PZUpgradeOffer.h"
#include "SelfUpgrade/PZUpgradeSessionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <optional>

class HttpConnection;

class PZUpgradeSession : public QObject, public HttpConnectionDelegate {
    Q_OBJECT
public:
    enum State { Idle = 0,
                 Checking = 1,
                 Downloading = 2,
                 ReadyToInstall = 3,
                 Installing = 4,
                 Installed = 5 };
    using PrivilegedLauncher = std::function<bool(const QString& launchPath, const QStringList& arguments)>;
    using AccessProbe = std::function<bool(const QString& bundlePath)>;

    static const QString kVersionFileName;
    // Run as the user once the package is installed: "$1" the process to end, "$2" the new executable.
    static const QString kRestartScript;

    // Check created() afterwards: without its temporary folder the session cannot run.
    explicit PZUpgradeSession(QObject* parent = nullptr);
    ~PZUpgradeSession() override;
    bool created() const { return m_created; }

    void setDelegate(PZUpgradeSessionDelegate* delegate) { m_delegate = delegate; }
    PZUpgradeSessionDelegate* delegate() const { return m_delegate; }
    int state() const { return m_state; }
    void setState(int state);
    QString tmpFileSavePath() const { return m_tmpFileSavePath; }
    QString configFilePath() const { return m_configFilePath; }
    const std::optional<PZUpgradeOffer>& configContent() const { return m_configContent; }

    // The installed executable (default: this program's) and the process the
    // install ends (default: this one).
    void setInstalledExecutable(const QString& path) { m_installedExecutable = path; }
    QString installedExecutable() const { return m_installedExecutable; }
    // The installed prefix: the folder above the executable's bin/; empty
    // when the executable does not lie in a bin/ folder.
    QString mainBundlePath() const;
    // The install helper (default: the prefix's lib/ravelo/ravelo-upgrade-install).
    void setInstallHelper(const QString& path) { m_installHelper = path; }
    QString installHelper() const;
    // The version the verified package states; empty until one is ready.
    QString packageVersion() const { return m_packageVersion; }
    void setProcessIdentifier(qint64 pid) { m_processIdentifier = pid; }
    void setPrivilegedLauncher(PrivilegedLauncher launcher) { m_privilegedLauncher = std::move(launcher); }
    void setAccessProbe(AccessProbe probe) { m_accessProbe = std::move(probe); }
    // The restart script of the last install while it runs.
    QProcess* restartProcess() const { return m_restartProcess; }

    void checkForUpdate();
    void downloadNewPackage();
    void installUpdate();
    void cancelUpdate();

    bool isNeedUpgrade() const;
    bool unzipPackage();
    bool unzipFile(const QString& archivePath, const QString& extractPath);
    bool canAccessMainBundlePath() const;
    // The real probe: a file can be made in the prefix's bin/ and lib/ folders.
    static bool probeWritable(const QString& bundlePath);
    // Installs `packagePath` into `prefix` through the helper, then restarts.
    bool updateRestartApplication(const QString& packagePath, const QString& prefix, const QString& tmpPath);
    bool removeFileAtPath(const QString& path);

    // HttpConnectionDelegate
    void onProgress(HttpConnection* connection, const QString& tag, qint32 completedBytes, qint32 totalBytes) override;
    void onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode) override;
    void onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(HttpConnection* connection, const QString& tag,
                                                                  qint32 statusCode, const QString& mimeType,
                                                                  const QByteArray& body) override;
    void onError(HttpConnection* connection, const QString& tag, const HttpError& error) override;

private:
    void startDownload(const QString& tag, const QString& name, const QString& path);
    void onVersionFileReady();
    void onPackageReady();
    void onSignatureReady();
    void fail(int code, const QString& description);
    void discardDownload();
    QString packageFilePath() const;
    QString signatureFilePath() const;
    QString executableName() const;
    QString unpackFolder() const;
    void removeUnpacked();
    bool runInstallHelper(const QString& helper, const QStringList& arguments);
    bool startRestartScript(const QString& script, const QStringList& arguments);

    PZDelegatePointer<PZUpgradeSessionDelegate> m_delegate;
    int m_state = Idle;
    bool m_created = false;
    QPointer<HttpConnection> m_httpConnection;
    QString m_tmpFileSavePath;
    QString m_configFilePath;
    std::optional<PZUpgradeOffer> m_configContent;
    QString m_installedExecutable;
    QString m_installHelper;
    QString m_packageVersion;
    qint64 m_processIdentifier;
    PrivilegedLauncher m_privilegedLauncher;
    AccessProbe m_accessProbe;
    QPointer<QProcess> m_restartProcess;
};
