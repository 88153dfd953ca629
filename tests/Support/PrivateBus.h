#pragma once
// A D-Bus daemon of the test's own, so tests running side by side never meet
// on one bus. It starts no services on demand (the system's service files
// would start a real keyring or file manager) and ends with the object.
#include "Support/SpawnedServer.h"

#include <QDBusConnection>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus()
    {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
    }

    bool start(QString* error)
    {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder for the bus"));
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("cannot write %1").arg(config));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
                   + QFile::encodeName(m_dir.path())
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        return m_server.start({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + config,
                               QStringLiteral("--nofork"), QStringLiteral("--print-address=%FD%")},
                              error);
    }

    bool isRunning() const { return !m_server.address().isEmpty(); }
    QString address() const { return m_server.address(); }

    // This process and the children it starts take the bus as their session bus.
    void useAsSessionBus() const { qputenv("DBUS_SESSION_BUS_ADDRESS", m_server.address().toLocal8Bit()); }

    // A new connection to the bus, under a name no other connection has;
    // it is closed with the bus.
    QDBusConnection connect(const QString& name)
    {
        const QString unique = name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
        m_names.append(unique);
        return QDBusConnection::connectToBus(m_server.address(), unique);
    }

private:
    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }

    QTemporaryDir m_dir;
    SpawnedServer m_server;
    QStringList m_names;
};
