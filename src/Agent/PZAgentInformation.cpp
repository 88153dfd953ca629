/*
 * Keeps the agent's registration, preferences and shared folders in fields, filled from
 * UserDefaults by the constructor and written back by the setters as they change. The access code
 * goes another way: saveAgentConfig puts it in the keychain and the folders into the AgentConfig
 * blob, and loadAgentConfig reads both back. A stored flag tells whether the keychain is worth
 * asking. getPath and isValidatePath judge device paths by the folder list. When the settings
 * cannot be read, the first-start steps and the keychain changes are held back.
 */
#include "Agent/PZAgentInformation.h"

#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Utilities/PZSystemInfo.h"
#include "Platform/Bundle.h"
#include "Platform/Keychain.h"
#include "Platform/LocalizedString.h"
#include "Platform/LoginItems.h"
#include "Platform/Paths.h"
#include "Platform/StringFormat.h"
#include "Platform/UserDefaults.h"
#include "SDK/AgentConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {
constexpr qint64 kDefaultPassCodeTime = 7200;
const QString kKeyName = QStringLiteral("MacAgentName");
const QString kKeyStartupMode = QStringLiteral("StartupMode");
const QString kKeyFirstInstall = QStringLiteral("FirstInstall");
const QString kKeyAutoUpdate = QStringLiteral("AutoUpdate");
const QString kKeyPassCodeTime = QStringLiteral("PassCodeTime");
const QString kKeyNotification = QStringLiteral("Notification");
const QString kKeyAgentConfig = QStringLiteral("AgentConfig");
const QString kKeyDisableAgent = QStringLiteral("DisableAgent");
// Has three states: missing means not known, true means the keychain holds a code, false means it
// need not be asked. keychainMayHoldCode treats the first two alike.
const QString kKeyCodeInKeychain = QStringLiteral("AgentCodeInKeychain");

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}
}

QString PZAgentInformation::keychainService()
{
    return QStringLiteral("ravelo");
}

QString PZAgentInformation::keychainAccount()
{
    return QStringLiteral("agent-access-code");
}

// Gives a null string when there is no trouble, so there is nothing to show. The switch has no
// default, which lets a compiler warn when a new Trouble value lacks a text here. Damaged and
// TooLarge name two files, the settings file first and the saved copy second, so their texts need
// two %@ in that order.
QString PZAgentInformation::settingsNotice(const UserDefaults& defaults)
{
    switch (defaults.trouble()) {
    case UserDefaults::Trouble::None:
        break;
    case UserDefaults::Trouble::Unreadable:
        return StringFormat::fill(
            localizedString(QStringLiteral("Ravelo cannot read its settings file %@. Until it can (check who owns the file and "
                                           "who may read it), Ravelo starts without your settings, leaves the file as it is, "
                                           "and this computer stays out of reach of your devices.")),
            defaults.filePath());
    case UserDefaults::Trouble::NotSettingsFile:
        return StringFormat::fill(
            localizedString(QStringLiteral("Ravelo's settings file %@ is not a file of settings: it is a pipe, a device, a "
                                           "folder, or a link to something other than a settings file of yours. Ravelo "
                                           "starts without your settings, leaves it as it is, and this computer stays out "
                                           "of reach of your devices until it is a settings file again.")),
            defaults.filePath());
    case UserDefaults::Trouble::Damaged:
        return StringFormat::fill(
            localizedString(QStringLiteral("Ravelo's settings file %@ was damaged. What could be read of it is kept; "
                                           "the file as it was is saved as %@.")),
            defaults.filePath(), defaults.damagedCopy());
    case UserDefaults::Trouble::TooLarge:
        return StringFormat::fill(
            localizedString(QStringLiteral("Ravelo's settings file %@ was damaged: it is far larger than settings are. "
                                           "What could be read of its start is kept; the file as it was is saved as %@.")),
            defaults.filePath(), defaults.damagedCopy());
    case UserDefaults::Trouble::NotKept:
        return StringFormat::fill(
            localizedString(QStringLiteral("Ravelo's settings file %@ is damaged, and no copy of it could be kept (%@). "
                                           "Ravelo leaves the file as it is and stores none of your settings until a copy "
                                           "can be kept beside it.")),
            defaults.filePath(), defaults.troubleReason());
    }
    return QString();
}

bool PZAgentInformation::settingsUnreadable() const
{
    return m_defaults->isUnreadable();
}

PZAgentInformation::PZAgentInformation(UserDefaults* settings)
    : m_defaults(settings)
{
    UserDefaults* d = defaults();
    m_agentName = d->stringForKey(kKeyName);
    m_agentId = d->stringForKey(key("MacAgentId"));
    m_agentToken = d->stringForKey(key("MacAgentToken"));
    m_userId = d->stringForKey(key("MacUserId"));
    m_userName = d->stringForKey(key("MacUserName"));
    m_userEmail = d->stringForKey(key("MacUserEmail"));
    m_userType = d->stringForKey(key("UserType"));
    m_disableAgent = d->boolForKey(kKeyDisableAgent);
    m_specificFolders = d->boolForKey(QStringLiteral("SpecificFolders"));

    const bool hasStartupMode = d->hasKey(kKeyStartupMode);
    // A missing mode reads as 0 in the field; hasStartupMode keeps it apart from a stored 0, which
    // the first-start step below treats differently.
    m_startupMode = hasStartupMode ? d->stringForKey(kKeyStartupMode).toInt() : 0;
    // Settings that cannot be read are not a first start: the registration
    // and the start at login stay as they are.
    if (d->isUnreadable()) {
        PZ_LOG_ERROR("the settings cannot be read [%@]: this computer's agent registration is unknown in this run", d->filePath());
    } else if (!d->hasKey(kKeyFirstInstall)) {
        // On a first start a missing mode turns start at login on, and a stored 1 runs through the
        // setter again so that the login item is added. A stored 0, or another value such as 2, is
        // left alone together with the login item.
        if (!hasStartupMode || m_startupMode == 1)
            setPreferencesStartupMode(1);
        removeUserStartup();
        // New settings: no earlier version left a code to look for.
        if (!d->hasKey(kKeyCodeInKeychain))
            d->setBool(false, kKeyCodeInKeychain);
        // Set after the steps above, so a run that ends before this line goes through them again
        // at the next start.
        d->setObject(QStringLiteral("1"), kKeyFirstInstall);
        d->synchronize();
    }

    // Automatic update is on unless the settings say otherwise. The other branch goes through the
    // setter, so the default is stored as well.
    if (d->hasKey(kKeyAutoUpdate))
        m_autoUpdate = d->boolForKey(kKeyAutoUpdate);
    else
        setPreferencesAutoUpdate(true);

    m_passCodeTime = d->integerForKey(kKeyPassCodeTime);
    // A stored 0 counts as unset: the field becomes 7200, but nothing is written back.
    if (m_passCodeTime == 0)
        m_passCodeTime = kDefaultPassCodeTime;

    m_version = Bundle::infoValue(QStringLiteral("CFBundleVersion"));
    m_offlineMode = 0;
    // Has to follow the first-start block, which may have just set the AgentCodeInKeychain flag to
    // false. Run earlier, it would find the flag missing and ask the keychain on a new
    // installation too.
    loadAgentConfig();
}

// Changes the field and the settings together. A null value removes the key, while an empty but
// non-null one is stored as empty text; isRegistered sees no difference, since it tests isEmpty().
void PZAgentInformation::setText(QString& field, const QString& value, const char* name)
{
    field = value;
    if (value.isNull())
        defaults()->removeObjectForKey(key(name));
    else
        defaults()->setObject(value, key(name));
    defaults()->synchronize();
}

// Leaves the same state as setText with a null string: a null field and no key.
void PZAgentInformation::removeText(QString& field, const char* name)
{
    field.clear();
    defaults()->removeObjectForKey(key(name));
    defaults()->synchronize();
}

void PZAgentInformation::setFlag(bool& field, bool value, const char* name)
{
    field = value;
    defaults()->setBool(value, key(name));
    defaults()->synchronize();
}

// The key in each of these pairs has to match the one the constructor reads. With a different
// spelling the value would hold for this run and be missing after the next start.
void PZAgentInformation::setPreferencesAgentName(const QString& v) { setText(m_agentName, v, "MacAgentName"); }
void PZAgentInformation::remPreferencesAgentName() { removeText(m_agentName, "MacAgentName"); }
void PZAgentInformation::setPreferencesAgentId(const QString& v) { setText(m_agentId, v, "MacAgentId"); }
void PZAgentInformation::remPreferencesAgentId() { removeText(m_agentId, "MacAgentId"); }
void PZAgentInformation::setPreferencesAgentToken(const QString& v) { setText(m_agentToken, v, "MacAgentToken"); }
void PZAgentInformation::remPreferencesAgentToken() { removeText(m_agentToken, "MacAgentToken"); }
void PZAgentInformation::setPreferencesUserId(const QString& v) { setText(m_userId, v, "MacUserId"); }
void PZAgentInformation::remPreferencesUserId() { removeText(m_userId, "MacUserId"); }
void PZAgentInformation::setPreferencesUserName(const QString& v) { setText(m_userName, v, "MacUserName"); }
void PZAgentInformation::remPreferencesUserName() { removeText(m_userName, "MacUserName"); }
void PZAgentInformation::setPreferencesUserEmail(const QString& v) { setText(m_userEmail, v, "MacUserEmail"); }
void PZAgentInformation::remPreferencesUserEmail() { removeText(m_userEmail, "MacUserEmail"); }
void PZAgentInformation::setPreferencesUserType(const QString& v) { setText(m_userType, v, "UserType"); }
void PZAgentInformation::remPreferencesUserType() { removeText(m_userType, "UserType"); }

// 1 adds the login item and 0 removes it; another mode is stored and leaves the login item as it
// is. The mode is stored first and stays stored even when the login item cannot be changed.
void PZAgentInformation::setPreferencesStartupMode(qint32 mode)
{
    m_startupMode = mode;
    defaults()->setInteger(mode, kKeyStartupMode);
    defaults()->synchronize();
    if (mode == 1)
        toggleLaunchAtStartup(true);
    else if (mode == 0)
        toggleLaunchAtStartup(false);
}

// Resets the field to 0 but leaves the login item alone, unlike setPreferencesStartupMode(0).
void PZAgentInformation::remPreferencesStartupMode()
{
    m_startupMode = 0;
    defaults()->removeObjectForKey(kKeyStartupMode);
    defaults()->synchronize();
}

void PZAgentInformation::setPreferencesAutoUpdate(bool on) { setFlag(m_autoUpdate, on, "AutoUpdate"); }

// The field is false for the rest of this run only: with the key gone, the constructor turns
// automatic update on at the next start. To keep it off, store false through
// setPreferencesAutoUpdate.
void PZAgentInformation::remPreferencesAutoUpdte()
{
    m_autoUpdate = false;
    defaults()->removeObjectForKey(kKeyAutoUpdate);
    defaults()->synchronize();
}

void PZAgentInformation::setPreferencesNotification(bool on) { setFlag(m_showNotification, on, "Notification"); }

void PZAgentInformation::remPreferencesNotification()
{
    m_showNotification = false;
    defaults()->removeObjectForKey(kKeyNotification);
    defaults()->synchronize();
}

// An empty code means no code: saveAgentConfig then deletes the keychain entry, if there may be
// one, instead of storing an empty password.
void PZAgentInformation::setPreferencesPassCode(const QString& code)
{
    m_passCode = code.isEmpty() ? QString() : code;
    saveAgentConfig();
}

void PZAgentInformation::remPreferencesPassCode()
{
    m_passCode.clear();
    saveAgentConfig();
}

void PZAgentInformation::setPreferencesPassCodeTime(qint64 value)
{
    m_passCodeTime = value;
    defaults()->setInteger(value, kKeyPassCodeTime);
    defaults()->synchronize();
}

void PZAgentInformation::remPreferencesPassCodeTime()
{
    // 0 holds until the next start, when the constructor finds no stored time and takes the
    // default.
    m_passCodeTime = 0;
    defaults()->removeObjectForKey(kKeyPassCodeTime);
    defaults()->synchronize();
}

// Replaces the whole list. Only "name" and "path" of an entry reach the stored blob; other keys
// last as long as this object.
void PZAgentInformation::setPreferencesFolders(const FolderList& folders)
{
    m_folders.clear();
    for (const QVariantMap& entry : folders)
        m_folders.append(entry);
    saveAgentConfig();
}

void PZAgentInformation::remPreferencesFolders()
{
    // Has to run before clear(), which drops the paths that are handed over here.
    for (const QVariantMap& entry : std::as_const(m_folders))
        stopAccessingSecurity(entry.value(QStringLiteral("path")).toString());
    m_folders.clear();
    saveAgentConfig();
}

void PZAgentInformation::setPreferencesSpecificFolders(bool on) { setFlag(m_specificFolders, on, "SpecificFolders"); }

void PZAgentInformation::setPreferencesDisableAgent(bool on) { setFlag(m_disableAgent, on, "DisableAgent"); }

void PZAgentInformation::remPreferencesDisableAgent()
{
    m_disableAgent = false;
    defaults()->removeObjectForKey(kKeyDisableAgent);
    defaults()->synchronize();
}

// Turns a device path into a local one; a null string means refused. With a folder list, the path
// has to begin with the name of a shared folder. Take "Docs" shared from /srv/docs: "Docs" gives
// /srv/docs, "Docs/a.txt" gives /srv/docs/a.txt, "Docs2/a" does not match the name, and
// "Docs/../x" cleans to /srv/x and is refused.
QString PZAgentInformation::getPath(const QString& devicePath) const
{
    // A NUL would end the path at the system's door, naming something else.
    if (sharesNothing() || devicePath.contains(QChar(0)))
        return QString();
    if (!hasFolders())
        return backslashToSlash(resolveAgentPath(QString(), devicePath));
    for (const QVariantMap& entry : m_folders) {
        const QString name = entry.value(QStringLiteral("name")).toString();
        const QString root = entry.value(QStringLiteral("path")).toString();
        if (name.isEmpty() || !devicePath.startsWith(name))
            continue;
        if (devicePath.size() == name.size())
            return root;
        // Goes on instead of refusing: "Docs2/a" begins with "Docs" too, and a later entry named
        // "Docs2" may be the right one.
        if (!isSeparator(devicePath.at(name.size())))
            continue;
        // Resolved, the path must still lie inside the shared folder.
        const QString local = QDir::cleanPath(root + backslashToSlash(devicePath.mid(name.size())));
        // cleanPath works on the text alone, so a path that does not exist yet can pass. The slash
        // added to the base below keeps "Docs/../docs2/a", cleaned to /srv/docs2/a, from counting
        // as inside /srv/docs. A base of "/" already ends in one; a second would give "//", which
        // no cleaned local path here would match.
        const QString base = QDir::cleanPath(root);
        if (local == base || local.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/')))
            return local;
        // The first entry whose name matches decides. A path that leads out of its folder is not
        // tried against later entries.
        return QString();
    }
    return QString();
}

// Compares the name part only, by the same rule as getPath. "Docs/../x" is valid here although
// getPath refuses it, so a true does not promise a local path.
bool PZAgentInformation::isValidatePath(const QString& devicePath) const
{
    // When hasFolders() is false there is no name to compare with, and an empty path names no
    // folder; both pass.
    if (!hasFolders() || devicePath.isEmpty())
        return true;
    for (const QVariantMap& entry : m_folders) {
        const QString name = entry.value(QStringLiteral("name")).toString();
        if (!name.isEmpty() && devicePath.startsWith(name)
            && (devicePath.size() == name.size() || isSeparator(devicePath.at(name.size()))))
            return true;
    }
    return false;
}

// All six texts are needed; one that is null or empty makes the agent unregistered. The user type
// and the access code do not count.
bool PZAgentInformation::isRegistered() const
{
    return !m_agentName.isEmpty() && !m_agentId.isEmpty() && !m_agentToken.isEmpty() && !m_userId.isEmpty()
        && !m_userName.isEmpty() && !m_userEmail.isEmpty();
}

QString PZAgentInformation::getUserToken() const
{
    // An id shorter than 7 characters gives no token text: "123456" ends here, "1234567" goes on.
    // The agent token itself is not checked.
    if (m_agentId.size() < 7)
        return QString();
    return StringFormat::fill(QStringLiteral("c_user=%@; token=%@"), m_agentId, m_agentToken);
}

QString PZAgentInformation::getUserAgent() const
{
    return StringFormat::fill(QStringLiteral("%@/%@ (%@; %@; %@)"), QStringLiteral("Plenzo Desktop"), productVersion(),
                              osTypeString(), osProductNameAndVersion(), QLocale().name());
}

// The order matters at the end: remPreferencesPassCode and remPreferencesFolders both write a
// fresh AgentConfig blob through saveAgentConfig, and remAgentConfig then removes the key. Called
// earlier, it would leave an empty blob behind. StartupMode, AutoUpdate and FirstInstall are not
// touched, so the next start is not taken for a first one.
void PZAgentInformation::clearAll()
{
    PZ_LOG_ENTRY();
    remPreferencesAgentName();
    remPreferencesAgentId();
    remPreferencesAgentToken();
    remPreferencesUserId();
    remPreferencesUserName();
    remPreferencesUserEmail();
    remPreferencesUserType();
    remPreferencesPassCode();
    remPreferencesPassCodeTime();
    remPreferencesFolders();
    setPreferencesSpecificFolders(false);
    remPreferencesNotification();
    remAgentConfig();
    remPreferencesDisableAgent();
}

bool PZAgentInformation::keychainMayHoldCode() const
{
    // Settings of an earlier version say nothing: its code may be there.
    return !defaults()->hasKey(kKeyCodeInKeychain) || defaults()->boolForKey(kKeyCodeInKeychain);
}

// Records what a keychain call has just shown, so it belongs after a call that succeeded. A wrong
// false would hide a stored code from later runs, because loadAgentConfig then skips the keychain.
void PZAgentInformation::noteCodeInKeychain(bool stored)
{
    defaults()->setBool(stored, kKeyCodeInKeychain);
    defaults()->synchronize();
}

// Brings the keychain in line with m_passCode: a code is stored, an empty one deletes the entry.
// True means the two agree, also when there was nothing to delete.
bool PZAgentInformation::storeCodeInKeychain()
{
    // The code the settings go with stays as the settings do: a clean-up over
    // settings that cannot be read would leave the agent without its code.
    if (defaults()->isUnreadable())
        return false;
    // Nothing to clear: the keychain module stays unloaded.
    if (m_passCode.isEmpty() && !keychainMayHoldCode())
        return true;
    QString error;
    const bool ok = m_passCode.isEmpty()
        ? Keychain::deletePassword(keychainService(), keychainAccount(), &error)
        : Keychain::setPassword(keychainService(), keychainAccount(), m_passCode, &error);
    // On failure the flag stays as it was. A delete that failed therefore still counts as a code
    // that may be there, and the next save tries it again.
    if (ok)
        noteCodeInKeychain(!m_passCode.isEmpty());
    else
        PZ_LOG_ERROR("keychain: %@", error);
    return ok;
}

// Called after each change to the code or the folders, and writes both every time. The blob is
// written whatever the keychain says, so a caller that needs the code stored first has to call
// storeCodeInKeychain itself, as loadAgentConfig does.
void PZAgentInformation::saveAgentConfig()
{
    storeCodeInKeychain();
    // The code lives in the keychain only; the blob never carries one.
    AgentConfig::Builder builder = AgentConfig::builder();
    for (const QVariantMap& entry : std::as_const(m_folders))
        builder.addFolders(AgentFolder::builder()
                               .setName(entry.value(QStringLiteral("name")).toString())
                               .setPath(entry.value(QStringLiteral("path")).toString())
                               .build());
    defaults()->setObject(builder.build().data(), kKeyAgentConfig);
    defaults()->synchronize();
}

// Reads the code from the keychain first, then the folders from the blob. Folders are appended to
// m_folders, which is empty when the constructor calls this; loading again without clearing it
// would list each folder twice.
void PZAgentInformation::loadAgentConfig()
{
    PZ_LOG_ENTRY();
    m_passCode.clear();
    if (keychainMayHoldCode()) {
        QString error;
        const std::optional<QString> stored = Keychain::password(keychainService(), keychainAccount(), &error);
        m_passCode = stored.value_or(QString());
        // No value and no error means that the keychain has no entry, which is noted as false.
        // After an error the flag stays, since a code may be there all the same.
        if (error.isEmpty() && !defaults()->isUnreadable())
            noteCodeInKeychain(stored.has_value());
    }
    // The code is already loaded at this point, so a missing or unreadable blob costs the folders
    // but not a code from the keychain.
    if (!defaults()->hasKey(kKeyAgentConfig))
        return;
    const std::optional<AgentConfig> config = AgentConfig::parseFromData(defaults()->objectForKey(kKeyAgentConfig).toByteArray());
    if (!config)
        return;
    // Remembered for the move at the end. There the keychain has to accept the code before
    // saveAgentConfig rewrites the blob without it; if it refuses, the blob stays as it is and the
    // next start tries again. An empty code needs no move, so the blob is simply rewritten.
    bool codeInBlob = false;
    if (config->hasPasscode()) {
        codeInBlob = true;
        // The keychain wins: a code from the blob is taken only when the keychain gave none.
        if (m_passCode.isEmpty()) {
            PZ_LOG("Get passcode");
            m_passCode = config->passcode();
        }
    }
    const QList<AgentFolder> folders = config->foldersList();
    if (!folders.isEmpty()) {
        PZ_LOG("Get foldersList");
        for (const AgentFolder& folder : folders)
            m_folders.append({{QStringLiteral("name"), folder.name()}, {QStringLiteral("path"), folder.path()}});
    }
    // A code an earlier version left in the clear moves into the keychain now,
    // and leaves the defaults only once the keychain holds it.
    if (codeInBlob && (m_passCode.isEmpty() || storeCodeInKeychain()))
        saveAgentConfig();
}

// Clears the code and the folders in memory and in storage. The flag turns false only after a
// successful delete; otherwise the next start still looks in the keychain.
void PZAgentInformation::remAgentConfig()
{
    PZ_LOG_ENTRY();
    m_passCode.clear();
    if (!defaults()->isUnreadable() && keychainMayHoldCode()
        && Keychain::deletePassword(keychainService(), keychainAccount()))
        noteCodeInKeychain(false);
    m_folders.clear();
    defaults()->removeObjectForKey(kKeyAgentConfig);
    defaults()->synchronize();
}

// Turning it off when no login item exists counts as done, without calling LoginItems::remove. A
// failure is only logged, so m_startupMode can be 1 with no login item there; isLaunchAtStartup
// asks LoginItems instead of the field.
void PZAgentInformation::toggleLaunchAtStartup(bool on)
{
    QString error;
    const bool ok = on ? LoginItems::add(QString(), &error) : (itemRefInLoginItems().isEmpty() || LoginItems::remove(&error));
    if (!ok)
        PZ_LOG_ERROR("login items: %@", error);
}

// An empty string means no login item; the callers test for that and do not use the path itself.
QString PZAgentInformation::itemRefInLoginItems() const
{
    return LoginItems::isPresent() ? LoginItems::autostartFilePath() : QString();
}

bool PZAgentInformation::isLaunchAtStartup() const
{
    return !itemRefInLoginItems().isEmpty();
}

QString PZAgentInformation::userStartupFilePath()
{
    return QDir(Paths::homeFolder()).filePath(QStringLiteral("Library/LaunchAgents/com.Plenzo.agent.plist"));
}

void PZAgentInformation::removeUserStartup()
{
    const QString path = userStartupFilePath();
    // A missing file is no error: the result is not looked at, and the log line is written either
    // way.
    QFile::remove(path);
    PZ_LOG("remove user startup file:[%@]", path);
}

// Builds the new file completely under a temporary name before it touches the old one, so a failed
// build leaves the old file in place.
bool PZAgentInformation::setupUserStartup()
{
    const QString folder = QFileInfo(userStartupFilePath()).absolutePath();
    if (!isFilePathExist(folder))
        createDirectory(folder);
    const QString temporary = createStartupTempFile();
    if (temporary.isEmpty())
        return false;
    // QFile::copy refuses an existing target, so the old file has to go first.
    QFile::remove(userStartupFilePath());
    const bool ok = QFile::copy(temporary, userStartupFilePath());
    QFile::remove(temporary);
    return ok;
}

// Returns the path of the finished file, which the caller has to delete, or a null string on
// failure. QSaveFile puts the file in place at commit(), so a half-written one never appears under
// this path.
QString PZAgentInformation::createStartupTempFile()
{
    const QString path = QDir(Paths::homeFolder()).filePath(QStringLiteral(".com.Plenzo.agent.plist.tmp"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        PZ_LOG_ERROR("error : create startup [%@]", path);
        return QString();
    }
    // Escaped because the path goes into XML: an & in a folder name would make the file unreadable
    // as a plist.
    QString program = QCoreApplication::applicationFilePath().toHtmlEscaped();
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                              "\t<key>Label</key>\n\t<string>com.Plenzo.agent.plist</string>\n"
                              "\t<key>ProgramArguments</key>\n\t<array>\n\t\t<string>%1</string>\n\t</array>\n"
                              "\t<key>RunAtLoad</key>\n\t<true/>\n</dict>\n</plist>\n")
                   .arg(program)
                   .toUtf8());
    // The result of write() needs no check of its own: QSaveFile remembers a write error, and
    // commit() then fails.
    if (!file.commit()) {
        PZ_LOG_ERROR("error : create startup [%@]", path);
        return QString();
    }
    return path;
}

void PZAgentInformation::saveAccessingSecurity(const QString& path)
{
    // Folders need no access grant here: plain file permissions apply.
    Q_UNUSED(path);
}

void PZAgentInformation::startAccessingSecurity()
{
    for (const QVariantMap& entry : std::as_const(m_folders)) {
        const QString path = entry.value(QStringLiteral("path")).toString();
        // Entries are keyed by path, so calling this again replaces them instead of adding more.
        if (!path.isEmpty())
            m_folderAccessUrls.insert(path, QUrl::fromLocalFile(path));
    }
}

void PZAgentInformation::stopAccessingSecurity(const QString& path)
{
    // Nothing was granted, so nothing ends; the map entry stays.
    Q_UNUSED(path);
}
