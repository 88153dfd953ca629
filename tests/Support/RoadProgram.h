#pragma once
// Test support: the built program as the tests that drive it like a user start
// it: a process of its own (AppProcess: its own home and runtime folder, its
// trace kept in the test's folder and echoed beside the test's output), with
// the accessibility bus on for the test to read its windows, pointed at the
// test's service and, when asked, with the web engine's inspector on a free
// loopback port for the test's look into the pages. Started again after a
// stop, it runs once more in the same home. Stopped at its end.
#include "Support/AppProcess.h"

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>

class RoadProgram {
public:
    enum class Inspector { None,
                           OnLoopback };

    // `root` is a folder of the test's own; `appPath`/`tracerPath` are the built files.
    // With an inspector its port is chosen here, so a test can make its client first.
    RoadProgram(const QString& root, const QString& appPath, const QString& tracerPath,
                Inspector inspector = Inspector::None)
        : m_app(root, appPath, tracerPath)
        , m_inspectorPort(inspector == Inspector::OnLoopback ? freePort() : 0)
        , m_inspector(inspector)
    {
    }
    RoadProgram(const RoadProgram&) = delete;
    RoadProgram& operator=(const RoadProgram&) = delete;
    ~RoadProgram() { stop(); }

    // 0 without an inspector, or when no port was free.
    quint16 inspectorPort() const { return m_inspectorPort; }

    // False when the process did not start, or an inspector was asked for without a port.
    bool start(const QString& serviceURL, const QStringList& args = {})
    {
        if (m_inspector == Inspector::OnLoopback && m_inspectorPort == 0)
            return false;
        QProcessEnvironment env = m_app.environment(serviceURL);
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        if (m_inspectorPort != 0)
            env.insert("QTWEBENGINE_CHROMIUM_FLAGS",
                       QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(m_inspectorPort));
        return m_app.start(env, args);
    }

    // What the program runs with: a later launch given it finds this one running.
    QProcessEnvironment environment(const QString& serviceURL) const { return m_app.environment(serviceURL); }

    // Ends the process (terminated, killed when it lingers) and echoes the rest of its trace.
    void stop() { m_app.stop(); }
    QProcess& process() { return m_app.process(); }
    // Signs in through the SDK on the program's data folder; its next start restores that session.
    bool signInThroughSdk(const QString& serviceURL, const QString& email, const QString& password)
    {
        return m_app.signInThroughSdk(serviceURL, email, password);
    }

    QString home() const { return m_app.home(); }
    QString userDataFolder() const { return m_app.userDataFolder(); }
    // The program's settings, read at its start.
    QString settingsFile() const { return home() + "/.config/Ravelo/Ravelo.conf"; }
    QString traceFile() const { return m_app.traceFile(); }
    // The trace once it holds `needle`, or empty (and the trace printed) after the time-out.
    QString waitForTrace(const QString& needle, int timeoutMs = 15000) const { return m_app.waitForTrace(needle, timeoutMs); }
    // How often the trace holds `needle` now.
    int traceCount(const QString& needle) const
    {
        QFile file(m_app.traceFile());
        return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count(needle)) : 0;
    }

private:
    static quint16 freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    AppProcess m_app;
    quint16 m_inspectorPort;
    Inspector m_inspector;
};
