/*
 * Runs a dbus-daemon as a child process and opens connections to the address it prints. The
 * constructor blocks until that address arrives or a wait fails, leaving the reason in m_error.
 */
#include "Support/Notifications/PrivateSessionBus.h"

#include <QUuid>

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon remains the process QProcess started, so the destructor can end
    // it. Its address goes to standard output, descriptor 1.
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: %1").arg(m_daemon.errorString());
        return;
    }
    QByteArray line;
    // Output may arrive in pieces, so reading continues up to the newline; the five seconds apply
    // to each wait.
    while (!line.contains('\n') && m_daemon.waitForReadyRead(5000))
        line += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(line).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon printed no address: %1").arg(QString::fromUtf8(m_daemon.readAllStandardError()));
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : m_names)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& name)
{
    // Qt keeps connections by name for the whole process, and reusing a name would return the
    // existing connection.
    const QString unique = name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
    m_names.append(unique);
    return QDBusConnection::connectToBus(m_address, unique);
}
