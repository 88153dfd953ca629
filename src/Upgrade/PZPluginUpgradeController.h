#pragma once
// Keeps the service's browser meet plug-in installed: once at start and then
// every 180 seconds it fetches the plug-in configuration, looks for an
// installed plug-in of the configured name and, when none is there, downloads
// the meet application package and its signature, verifies, unpacks, installs
// it and links its plug-in into the user's plug-in folder. Only logs.
#include "Upgrade/PZPluginConfig.h"
#include "SDK/HttpConnection.h"
#include "SDK/HttpConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class PZPluginUpgradeController : public QObject, public HttpConnectionDelegate {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 180000;

    explicit PZPluginUpgradeController(QObject* parent = nullptr);
    ~PZPluginUpgradeController() override;

    void startUpgradeTimer();
    void killUpgradeTimer();

    // A download that brings no data for this long fails and ends the run.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    // The plug-in folders searched, in order.
    void setPluginFolders(const QStringList& folders) { m_pluginFolders = folders; }
    QStringList pluginFolders() const { return m_pluginFolders; }

    bool isBeUpgradeing() const { return m_isBeUpgradeing; }
    bool isUpgradeTimerActive() const { return m_upgradeTimer && m_upgradeTimer->isActive(); }
    QString tmpSavePath() const { return m_tmpSavePath; }
    QString configFilePath() const { return m_configFilePath; }
    QString installPath() const { return m_config.installPath; }
    QString pluginName() const { return m_config.pluginName; }
    QString applicationFolder() const { return m_config.applicationFolder; }
    QString applicationName() const { return m_config.applicationName; }
    QString applicationPkg() const { return m_config.applicationPkg; }
    HttpConnection* httpConnection() const { return m_httpConnection; }

    bool startUpgrade();
    bool parseConfig(const QString& text);
    bool isNeedUpgrade() const;
    bool isApplicationAlive() const;
    bool installPackage(const QString& packagePath, const QString& appName);
    QString pluginBundleName() const;
    bool removeFileAtPath(const QString& path);
    bool unzipFile(const QString& archivePath, const QString& extractPath);
    bool copyFolderAtPath(const QString& source, const QString& destination);
    bool createShortcutForFile(const QString& target, const QString& linkPath);

    // The script download that nothing starts; a script runs only with a valid signature.
    void downloadInstallScriptFile();
    bool runInstllScript(const QString& scriptPath, const QString& installPath, const QString& tmpPath);

    // HttpConnectionDelegate
    void onProgress(HttpConnection* connection, const QString& tag, qint32 completedBytes, qint32 totalBytes) override;
    void onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode) override;
    void onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(HttpConnection* connection, const QString& tag,
                                                                  qint32 statusCode, const QString& mimeType,
                                                                  const QByteArray& body) override;
    void onError(HttpConnection* connection, const QString& tag, const HttpError& error) override;

    static QString pluginLinkPath();
    // The installed meet application: install folder and application name.
    QString installedApplicationPath() const;

private:
    void upgradeTimeOut();
    void downloadConfigFile();
    void downloadNewPackage();
    void downloadPackageSignature();
    void startDownload(const QString& tag, const QUrl& url, const QString& path);
    void onConfigFileReady();
    void onPackageSignatureReady();
    void endRun();
    QUrl clientFileURL(const QString& relativePath) const;
    QString packageFilePath() const;
    QString signatureFilePath() const;
    QString expandedInstallPath() const;

    QPointer<HttpConnection> m_httpConnection;
    QTimer* m_upgradeTimer = nullptr;
    int m_stallTimeoutMs = HttpConnection::kDefaultStallTimeoutMs;
    QStringList m_pluginFolders;
    QString m_tmpSavePath;
    QString m_configFilePath;
    QString m_installScriptFilePath;
    bool m_isBeUpgradeing = false;
    PZPluginConfig m_config;
};
