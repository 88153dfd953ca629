#include "Platform/UserDefaults.h"

#include "Platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
std::unique_ptr<UserDefaults>& sharedDefaults()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}
}  // namespace

QByteArray UserDefaults::readableLines(const QByteArray& bytes, bool* dropped)
{
    *dropped = false;
    QByteArray kept;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QByteArray text = line.trimmed();
        bool plain = line.isValidUtf8();
        for (const char c : line)
            plain = plain && (uchar(c) >= 0x20 || c == '\t');
        // A section, a setting, a comment or nothing: anything else is damage,
        // and a damaged section's name would take the settings after it away.
        const bool shaped = text.isEmpty() || text.startsWith(';') || text.startsWith('#')
            || (text.startsWith('[') && text.endsWith(']')) || (!text.startsWith('[') && text.indexOf('=') > 0);
        if (plain && shaped) {
            kept += line;
            kept += '\n';
        } else {
            *dropped = true;
        }
    }
    return kept;
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    keepWhatCanBeRead(filePath);
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // Read at once: an existing file that cannot be read holds settings we
    // do not know, which a write could only lose.
    m_unreadable = m_settings->status() != QSettings::NoError && QFileInfo(filePath).exists();
    if (m_unreadable)
        qWarning("the settings file %s cannot be read: this run starts without its settings and leaves it as it is",
                 qPrintable(filePath));
}

void UserDefaults::keepWhatCanBeRead(const QString& filePath)
{
    QFile file(filePath);
    const QFileInfo info(filePath);
    if (!info.isFile() || info.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    bool dropped = false;
    const QByteArray kept = readableLines(bytes, &dropped);
    if (!dropped)
        return;
    // The file as it was stays beside it, then the lines that can be read are the settings.
    const QString copy = filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QSaveFile aside(copy);
    QSaveFile rewritten(filePath);
    // The copy holds what the settings do (the agent's token): no one reads it who may not read them.
    if (!aside.open(QIODevice::WriteOnly) || !aside.setPermissions(file.permissions()) || aside.write(bytes) != bytes.size()
        || !aside.commit()) {
        qWarning("the settings file %s is damaged and no copy of it could be kept: it is left as it is", qPrintable(filePath));
        return;
    }
    if (!rewritten.open(QIODevice::WriteOnly) || rewritten.write(kept) != kept.size() || !rewritten.commit()) {
        qWarning("the settings file %s is damaged and could not be rewritten", qPrintable(filePath));
        return;
    }
    m_damagedCopy = copy;
    qWarning("the settings file %s was damaged: what could be read is kept, the file as it was is %s",
             qPrintable(filePath), qPrintable(copy));
}

bool UserDefaults::refusesWrites(const QString& key) const
{
    if (m_unreadable)
        qWarning("the settings file %s cannot be read: %s is not stored", qPrintable(filePath()), qPrintable(key));
    return m_unreadable;
}

UserDefaults::~UserDefaults()
{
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
    return m_settings->value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    return m_settings->value(key).toString();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return {};
    return v.toStringList();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return m_settings->value(key).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return m_settings->value(key).toLongLong();
}

bool UserDefaults::hasKey(const QString& key) const
{
    return m_settings->contains(key);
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
    if (m_unreadable)
        return false;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}
