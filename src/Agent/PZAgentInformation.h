#pragma once
// The agent's and the user's persisted settings: agent name and token, access
// code (in the keychain, never in the defaults), shared folders, start at
// log-in, auto update, the disable-agent flag and the user's upload limit.
// The hub makes the one of a run over the settings it holds and hands it on.
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class UserDefaults;

class PZAgentInformation {
public:
    // A shared folder: {"name": display name, "path": absolute path}.
    using FolderList = QList<QVariantMap>;

    // Reads and writes `defaults` (not owned), which must outlive it.
    explicit PZAgentInformation(UserDefaults* defaults);

    // What the user is told at the start about a settings file that cannot
    // be read, is no file of settings, or was damaged; empty when whole.
    static QString settingsNotice(const UserDefaults& defaults);
    // The settings could not be read, or are left as they are: the
    // registration they hold is unknown, and neither they nor the keychain's
    // code are written in this run.
    bool settingsUnreadable() const;

    // Keychain item of the access code.
    static QString keychainService();
    static QString keychainAccount();

    QString getPreferencesAgentName() const { return m_agentName; }
    void setPreferencesAgentName(const QString& value);
    void remPreferencesAgentName();
    QString getPreferencesAgentId() const { return m_agentId; }
    void setPreferencesAgentId(const QString& value);
    void remPreferencesAgentId();
    QString getPreferencesAgentToken() const { return m_agentToken; }
    void setPreferencesAgentToken(const QString& value);
    void remPreferencesAgentToken();
    QString getPreferencesUserId() const { return m_userId; }
    void setPreferencesUserId(const QString& value);
    void remPreferencesUserId();
    QString getPreferencesUserName() const { return m_userName; }
    void setPreferencesUserName(const QString& value);
    void remPreferencesUserName();
    QString getPreferencesUserEmail() const { return m_userEmail; }
    void setPreferencesUserEmail(const QString& value);
    void remPreferencesUserEmail();
    QString getPreferencesUserType() const { return m_userType; }
    void setPreferencesUserType(const QString& value);
    void remPreferencesUserType();

    qint32 getPreferencesStartupMode() const { return m_startupMode; }
    void setPreferencesStartupMode(qint32 mode);
    void remPreferencesStartupMode();
    bool getPreferencesAutoUpdate() const { return m_autoUpdate; }
    void setPreferencesAutoUpdate(bool on);
    void remPreferencesAutoUpdte();
    bool getPreferencesNotification() const { return m_showNotification; }
    void setPreferencesNotification(bool on);
    void remPreferencesNotification();

    // Empty means none.
    QString getPreferencesPassCode() const { return m_passCode; }
    void setPreferencesPassCode(const QString& code);
    void remPreferencesPassCode();
    qint64 getPreferencesPassCodeTime() const { return m_passCodeTime; }
    void setPreferencesPassCodeTime(qint64 value);
    void remPreferencesPassCodeTime();

    // Empty: every folder is shared.
    FolderList& getPreferencesFolders() { return m_folders; }
    const FolderList& getPreferencesFolders() const { return m_folders; }
    void setPreferencesFolders(const FolderList& folders);
    void remPreferencesFolders();
    bool hasFolders() const { return !m_folders.isEmpty(); }
    // "Specific folders" chosen: with no folder in the list nothing is shared.
    bool getPreferencesSpecificFolders() const { return m_specificFolders; }
    void setPreferencesSpecificFolders(bool on);
    bool sharesNothing() const { return m_specificFolders && m_folders.isEmpty(); }

    bool getPreferencesDisableAgent() const { return m_disableAgent; }
    void setPreferencesDisableAgent(bool on);
    void remPreferencesDisableAgent();
    bool disableAgent() const { return m_disableAgent; }

    quint64 getUserCap() const { return m_userCap; }
    void setUserCap(quint64 bytes) { m_userCap = bytes; }
    QString getVersion() const { return m_version; }

    // A device's path as a local path; empty when it is not shared.
    QString getPath(const QString& devicePath) const;
    bool isValidatePath(const QString& devicePath) const;
    bool isRegistered() const;
    QString getUserToken() const;
    QString getUserAgent() const;

    void clearAll();
    void saveAgentConfig();
    void loadAgentConfig();
    void remAgentConfig();

    void toggleLaunchAtStartup(bool on);
    // The log-in entry's file, or empty when there is none.
    QString itemRefInLoginItems() const;
    bool isLaunchAtStartup() const;

    // The launch-agent file an earlier version wrote.
    static QString userStartupFilePath();
    void removeUserStartup();
    bool setupUserStartup();
    QString createStartupTempFile();

    void saveAccessingSecurity(const QString& path);
    void startAccessingSecurity();
    void stopAccessingSecurity(const QString& path);

private:
    void setText(QString& field, const QString& value, const char* key);
    void removeText(QString& field, const char* key);
    void setFlag(bool& field, bool value, const char* key);
    // The settings remember whether a code went into the keychain, so that a
    // start or a clean-up with none loads no keychain.
    bool keychainMayHoldCode() const;
    void noteCodeInKeychain(bool stored);
    bool storeCodeInKeychain();
    UserDefaults* defaults() const { return m_defaults; }

    UserDefaults* m_defaults;

    QString m_agentName;
    QString m_agentId;
    QString m_agentToken;
    QString m_userId;
    QString m_userName;
    QString m_userEmail;
    QString m_userType;
    qint32 m_startupMode = 0;
    qint32 m_offlineMode = 0;
    bool m_autoUpdate = true;
    QString m_version;
    QString m_passCode;
    qint64 m_passCodeTime = 7200;
    FolderList m_folders;
    QHash<QString, QUrl> m_folderAccessUrls;
    bool m_showNotification = false;
    quint64 m_userCap = 0;
    bool m_disableAgent = false;
    bool m_specificFolders = false;
};
