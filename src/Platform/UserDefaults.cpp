#include "Platform/UserDefaults.h"

#include "Platform/Paths.h"
#include "Platform/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {
std::unique_ptr<UserDefaults>& sharedDefaults()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

const QByteArray kByteOrderMark = QByteArrayLiteral("\xef\xbb\xbf");

QFileDevice::Permissions permissionsOf(mode_t mode)
{
    // Qt's owner bits stand beside the user's: both say the same here.
    QFileDevice::Permissions p;
    if (mode & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IXUSR)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IXGRP)
        p |= QFileDevice::ExeGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    if (mode & S_IXOTH)
        p |= QFileDevice::ExeOther;
    return p;
}

// Writes `bytes` as the file at `path` in one step, with `permissions`
// (the settings hold the agent's token: no one reads them who could not).
bool writeWhole(const QString& path, const QByteArray& bytes, mode_t permissions, QString* why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissionsOf(permissions))
        || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}
}  // namespace

QByteArray UserDefaults::readableLines(const QByteArray& bytes, bool* dropped)
{
    *dropped = false;
    QByteArray kept;
    // A mark some editors put first says only that the text is UTF-8.
    const QByteArray text = bytes.startsWith(kByteOrderMark) ? bytes.mid(kByteOrderMark.size()) : bytes;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QByteArray trimmed = line.trimmed();
        bool plain = line.isValidUtf8();
        for (const char c : line)
            plain = plain && (uchar(c) >= 0x20 || c == '\t');
        // A section, a setting, a comment or nothing: anything else is damage,
        // and a damaged section's name would take the settings after it away.
        const bool shaped = trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')
            || (trimmed.startsWith('[') && trimmed.endsWith(']'))
            || (!trimmed.startsWith('[') && trimmed.indexOf('=') > 0);
        if (plain && shaped) {
            kept += line;
            kept += '\n';
        } else {
            *dropped = true;
        }
    }
    return kept;
}

bool UserDefaults::holdsSettings(const QByteArray& bytes)
{
    bool dropped = false;
    const QByteArray kept = readableLines(bytes, &dropped);
    if (dropped)
        return false;
    bool anyText = false;
    for (const QByteArray& line : kept.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Settings as this program writes them open with a section; a text
        // of comments alone is someone's document.
        if (trimmed.startsWith('['))
            return true;
        anyText = anyText || !trimmed.isEmpty();
    }
    return !anyText;
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Looked at before anything parses it: a pipe would hold the start in
    // its open, a huge file its memory.
    const SettingsFile file = SettingsFile::read(filePath, kMaxFileSize);
    bool read = true;
    switch (file.kind()) {
    case SettingsFile::Kind::Missing:
        break;
    case SettingsFile::Kind::Unreadable:
        m_trouble = Trouble::Unreadable;
        m_troubleReason = file.error();
        read = false;
        break;
    case SettingsFile::Kind::NotPlain:
    case SettingsFile::Kind::NotOwnLink:
        m_trouble = Trouble::NotSettingsFile;
        read = false;
        break;
    case SettingsFile::Kind::TooLarge:
        // What a link points at is never moved.
        if (file.throughLink()) {
            m_trouble = Trouble::NotSettingsFile;
            read = false;
        } else {
            read = keepStartOfLargeFile(file.bytes(), file.permissions());
        }
        break;
    case SettingsFile::Kind::Plain:
        if (file.throughLink() && !holdsSettings(file.bytes())) {
            m_trouble = Trouble::NotSettingsFile;
            read = false;
        } else {
            read = keepWhatCanBeRead(file.bytes(), file.permissions());
        }
        break;
    }
    if (read) {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        // Read at once: an existing file that cannot be read holds settings
        // we do not know, which a write could only lose.
        if (m_settings->status() != QSettings::NoError && QFileInfo::exists(filePath) && m_trouble == Trouble::None)
            m_trouble = Trouble::Unreadable;
    }
    switch (m_trouble) {
    case Trouble::Unreadable:
        qWarning("the settings file %s cannot be read: this run starts without its settings and leaves it as it is",
                 qPrintable(filePath));
        break;
    case Trouble::NotSettingsFile:
        qWarning("the settings file %s is no file of settings (a pipe, a device, a folder or a link to another file): "
                 "this run starts without its settings and leaves it as it is",
                 qPrintable(filePath));
        break;
    default:
        break;
    }
}

QString UserDefaults::copyPath() const
{
    return m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool UserDefaults::notKept(const QString& why)
{
    m_trouble = Trouble::NotKept;
    m_troubleReason = why;
    qWarning("the settings file %s is damaged and no copy of it could be kept (%s): it is left as it is",
             qPrintable(m_filePath), qPrintable(why));
    return true;
}

bool UserDefaults::keepWhatCanBeRead(const QByteArray& bytes, mode_t permissions)
{
    bool dropped = false;
    const QByteArray kept = readableLines(bytes, &dropped);
    QString why;
    if (!dropped) {
        // Whole but for the mark, which the settings reader would take for damage.
        if (bytes.startsWith(kByteOrderMark) && !writeWhole(m_filePath, kept, permissions, &why))
            qWarning("the settings file %s could not be written without its byte-order mark: %s", qPrintable(m_filePath),
                     qPrintable(why));
        return true;
    }
    // The file as it was stays beside it, then the lines that can be read are the settings.
    const QString copy = copyPath();
    if (!writeWhole(copy, bytes, permissions, &why))
        return notKept(why);
    m_damagedCopy = copy;
    m_trouble = Trouble::Damaged;
    if (!writeWhole(m_filePath, kept, permissions, &why)) {
        qWarning("the settings file %s is damaged and could not be rewritten: %s", qPrintable(m_filePath), qPrintable(why));
        return true;
    }
    qWarning("the settings file %s was damaged: what could be read is kept, the file as it was is %s",
             qPrintable(m_filePath), qPrintable(copy));
    return true;
}

bool UserDefaults::keepStartOfLargeFile(const QByteArray& start, mode_t permissions)
{
    // The file itself is moved aside: a copy would take its size again.
    const QString copy = copyPath();
    const QByteArray from = QFile::encodeName(m_filePath);
    const QByteArray to = QFile::encodeName(copy);
    if (::rename(from.constData(), to.constData()) != 0) {
        notKept(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The last line may be cut off at the bound.
    const QByteArray whole = start.left(start.lastIndexOf('\n') + 1);
    bool dropped = false;
    const QByteArray kept = readableLines(whole, &dropped);
    QString why;
    if (!writeWhole(m_filePath, kept, permissions, &why)) {
        // Without a file in its place the next start would be a first one.
        ::rename(to.constData(), from.constData());
        notKept(why);
        return false;
    }
    m_damagedCopy = copy;
    m_trouble = Trouble::TooLarge;
    qWarning("the settings file %s was far too large: what its start holds is kept, the file as it was is %s",
             qPrintable(m_filePath), qPrintable(copy));
    return true;
}

bool UserDefaults::isUnreadable() const
{
    return m_trouble == Trouble::Unreadable || m_trouble == Trouble::NotSettingsFile || m_trouble == Trouble::NotKept;
}

bool UserDefaults::refusesWrites(const QString& key) const
{
    const bool refused = isUnreadable() || !m_settings;
    if (refused && m_trouble == Trouble::Unreadable)
        qWarning("the settings file %s cannot be read: %s is not stored", qPrintable(filePath()), qPrintable(key));
    else if (refused)
        qWarning("the settings file %s is left as it is: %s is not stored", qPrintable(filePath()), qPrintable(key));
    return refused;
}

UserDefaults::~UserDefaults()
{
    if (m_settings)
        m_settings->sync();
}

QString UserDefaults::standardFilePath()
{
    const QString overridden = QString::fromLocal8Bit(qgetenv("RAVELO_DEFAULTS_FILE"));
    if (!overridden.isEmpty())
        return overridden;
    return Paths::configFolder() + QStringLiteral("/Ravelo/Ravelo.conf");
}

UserDefaults* UserDefaults::standardUserDefaults()
{
    auto& instance = sharedDefaults();
    if (!instance)
        instance = std::make_unique<UserDefaults>(standardFilePath());
    return instance.get();
}

void UserDefaults::resetStandardUserDefaults()
{
    sharedDefaults().reset();
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return m_settings ? m_settings->value(key) : QVariant();
}

QString UserDefaults::stringForKey(const QString& key) const
{
    return objectForKey(key).toString();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (!v.isValid())
        return {};
    return v.toStringList();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return objectForKey(key).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return objectForKey(key).toLongLong();
}

bool UserDefaults::hasKey(const QString& key) const
{
    return m_settings && m_settings->contains(key);
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (refusesWrites(key))
        return;
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    m_settings->setValue(key, value);
    emit valueChanged(key);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    setObject(value, key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    if (refusesWrites(key))
        return;
    m_settings->remove(key);
    emit valueChanged(key);
}

bool UserDefaults::synchronize()
{
    if (isUnreadable() || !m_settings)
        return false;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const
{
    return m_settings ? m_settings->fileName() : QFileInfo(m_filePath).absoluteFilePath();
}
