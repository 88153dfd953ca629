#include "Platform/UserDefaults.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {
std::unique_ptr<UserDefaults>& sharedDefaults()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}
}  // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // Read at once: an existing file that cannot be read holds settings we
    // do not know, which a write could only lose.
    m_unreadable = m_settings->status() != QSettings::NoError && QFileInfo(filePath).exists();
    if (m_unreadable)
        qWarning("the settings file %s cannot be read: this run starts without its settings and leaves it as it is",
                 qPrintable(filePath));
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
