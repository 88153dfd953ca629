/*
 * Brings up a private bus, points this process's environment at it and at a home inside m_dir,
 * then launches gnome-keyring-daemon. The daemon inherits that environment, so both settings have
 * to be made before its launch. start() returns true only after the secret service's name has
 * shown up on the bus.
 */
#pragma once
// Test support: a private session bus with gnome-keyring's secret service on
// it, with its own HOME and XDG folders. Call start() before the first
// keychain call of the process: libsecret keeps the first bus it meets.
#include "Support/PrivateBus.h"
#include "Support/PrivateHome.h"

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
        // Gives the daemon up to three seconds to leave while its bus and folder still exist; the
        // members go afterwards in reverse order, m_dir last.
        m_keyring.waitForFinished(3000);
    }

    bool start(QString* error)
    {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        if (!QDir().mkpath(home()))
            return fail(error, QStringLiteral("cannot make folders"));
        QFile::setPermissions(home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!m_bus.start(error))
            return false;
        m_bus.useAsSessionBus();
        usePrivateHome(home());
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted())
            return fail(error, QStringLiteral("gnome-keyring-daemon did not start"));
        m_keyring.write("test-keyring-password");
        m_keyring.waitForBytesWritten(5000);
        // With --unlock the daemon reads the password from standard input until its end, so it
        // waits until this channel is closed.
        m_keyring.closeWriteChannel();
        QDBusConnection bus = m_bus.connect(QStringLiteral("keyring-probe"));
        QDeadlineTimer deadline(15000);
        // A started process does not own its bus name yet, so the name is polled for up to 15
        // seconds.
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
    PrivateBus m_bus;
    QProcess m_keyring;
};
