#pragma once
// Points the settings, data and runtime folders of this process at a private
// home, so tests that run the application delegate in process never touch the
// real user's files or each other's.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline void usePrivateHome(const QString& path)
{
    const QByteArray h = path.toLocal8Bit();
    qputenv("HOME", h);
    qputenv("XDG_DATA_HOME", h + "/data");
    qputenv("XDG_CONFIG_HOME", h + "/config");
    qputenv("XDG_RUNTIME_DIR", h + "/run");
    qputenv("RAVELO_DEFAULTS_FILE", h + "/defaults.conf");
    QDir().mkpath(path + "/run");
    QFile::setPermissions(path + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A private home of its own, removed with it.
class PrivateHome {
public:
    PrivateHome() { usePrivateHome(m_dir.path()); }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
