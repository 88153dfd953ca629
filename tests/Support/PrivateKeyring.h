#pragma once
// Test support: a private session bus with gnome-keyring's secret service on
// it, with its own HOME and XDG folders. Call start() before the first
// keychain call of the process: libsecret keeps the first bus it meets.
#include "Support/SpawnedServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

class PrivateKeyring {
public:
    ~PrivateKeyring()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished(3000);
    }

    bool start(QString* error)
    {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        if (!QDir().mkpath(home()) || !QDir().mkpath(runtime))
            return fail(error, QStringLiteral("cannot make folders"));
        QFile::setPermissions(home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!startTestBus(m_bus, runtime, error))
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());
        qputenv("HOME", home().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home() + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toLocal8Bit());
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted())
            return fail(error, QStringLiteral("gnome-keyring-daemon did not start"));
        m_keyring.write("test-keyring-password");
        m_keyring.waitForBytesWritten(5000);
        m_keyring.closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("keyring-probe"));
        QDeadlineTimer deadline(15000);
        while (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            if (deadline.hasExpired())
                return fail(error, QStringLiteral("no secret service on the bus"));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        return true;
    }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString folder() const { return m_dir.path(); }

private:
    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }

    QTemporaryDir m_dir;
    SpawnedServer m_bus;
    QProcess m_keyring;
};
