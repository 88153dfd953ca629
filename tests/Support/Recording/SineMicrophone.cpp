/*
 * Runs pulseaudio as a child process and controls it through pactl, which finds the server by the
 * PULSE_SERVER variable that useFolder() sets. So useFolder() comes before start(), and both
 * programs inherit its folder. start() waits until the server answers before it plugs the
 * microphone in.
 */
#include "Support/Recording/SineMicrophone.h"

#include "Support/Desktop/TestProcess.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

SineMicrophone::~SineMicrophone()
{
    TestProcess::stop(m_server);
}

void SineMicrophone::stop()
{
    TestProcess::stop(m_server);
}

void SineMicrophone::useFolder(const QString& folder)
{
    qputenv("PULSE_RUNTIME_PATH", folder.toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + folder + "/native").toUtf8());
}

bool SineMicrophone::pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool SineMicrophone::plugIn()
{
    // The source has to be loaded before it can be named as the default.
    return pactl({"load-module", "module-sine-source", "source_name=mic", "rate=44100", "frequency=440"})
        && pactl({"set-default-source", "mic"});
}

bool SineMicrophone::start(int timeoutMs)
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Off the session bus: a sound server of another test there would refuse to start beside ours, and without
    // a display no bus is started for it through the X server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(environment);
    // Runs in the child before pulseaudio does: the kernel ends the server even when the test dies
    // without running the destructor.
    m_server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server.start(QStringLiteral("pulseaudio"), {"--daemonize=no", "-n", "--exit-idle-time=-1", "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=out"});
    if (!m_server.waitForStarted())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // A running process may not be listening yet, so pactl is asked until it succeeds; an early
    // exit of the server ends the wait at once.
    while (!pactl({"info"})) {
        if (deadline.hasExpired() || m_server.state() != QProcess::Running)
            return false;
        QThread::msleep(50);
    }
    return plugIn();
}
