#pragma once
// Points the home, the XDG data, config, cache and runtime folders and the
// settings file of this process at a private home, so tests never touch the
// real user's files or each other's. The layout is the one a user's home has;
// whatever is not the user's own is hidden, so a listing of the home shows
// only what a test puts there.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline QString privateDataFolder(const QString& home) { return home + QStringLiteral("/.local/share"); }
inline QString privateConfigFolder(const QString& home) { return home + QStringLiteral("/.config"); }
inline QString privateCacheFolder(const QString& home) { return home + QStringLiteral("/.cache"); }
inline QString privateRuntimeFolder(const QString& home) { return home + QStringLiteral("/.run"); }
inline QString privateDefaultsFile(const QString& home) { return privateConfigFolder(home) + QStringLiteral("/Ravelo/Ravelo.conf"); }

inline void usePrivateHome(const QString& path)
{
    QDir().mkpath(path);
    qputenv("HOME", QFile::encodeName(path));
    qputenv("XDG_DATA_HOME", QFile::encodeName(privateDataFolder(path)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(privateConfigFolder(path)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(privateCacheFolder(path)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(privateRuntimeFolder(path)));
    qputenv("RAVELO_DEFAULTS_FILE", QFile::encodeName(privateDefaultsFile(path)));
    // The runtime folder must be the user's alone, or its users refuse it.
    QDir().mkpath(privateRuntimeFolder(path));
    QFile::setPermissions(privateRuntimeFolder(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A private home of its own, removed with it.
class PrivateHome {
public:
    PrivateHome() { usePrivateHome(m_dir.path()); }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString dataFolder() const { return privateDataFolder(path()); }
    QString configFolder() const { return privateConfigFolder(path()); }
    QString cacheFolder() const { return privateCacheFolder(path()); }
    QString runtimeFolder() const { return privateRuntimeFolder(path()); }

private:
    QTemporaryDir m_dir;
};
