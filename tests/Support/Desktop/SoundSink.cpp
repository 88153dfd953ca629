/*
 * Runs a sound server that plays into a null sink and tells what was played from the server's own
 * events. start() launches pulseaudio on its own socket, waits for that socket, then keeps `pactl
 * subscribe` running and points PULSE_SERVER at the address. The counting methods share m_seen,
 * all that pactl has printed so far. Nothing here clears it, so counts run from the start and a
 * step has to compare before and after.
 */
#include "Support/Desktop/SoundSink.h"

#include "Support/Desktop/TestProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

SoundSink::~SoundSink()
{
    // The subscriber goes before the server it is connected to.
    TestProcess::stop(m_events);
    TestProcess::stop(m_server);
}

bool SoundSink::start(const QString& folder, QString* error)
{
    const QString runtime = folder + QStringLiteral("/pulse");
    if (!QDir().mkpath(runtime) || !QDir().mkpath(folder + QStringLiteral("/home")))
        return TestProcess::fail(error, QStringLiteral("cannot make the sound server's folders"));
    // Set explicitly, since mkpath() leaves the mode to the umask; only the owner may enter.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = runtime + QStringLiteral("/native");
    m_address = QStringLiteral("unix:") + socket;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    env.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    // Off the session bus: a sound server of another test there would make ours exit, and without
    // a display no bus is started for it through the X server.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(folder + QStringLiteral("/pulse.log"));
    // No configuration of the machine's: only our socket and a null sink.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nowhere")});
    if (!m_server.waitForStarted(5000))
        return TestProcess::fail(error, QStringLiteral("pulseaudio did not start: %1").arg(m_server.errorString()));
    QDeadlineTimer deadline(20000);
    // The socket file is the sign that the server is up; the wait also ends early if pulseaudio
    // exits.
    while (!QFile::exists(socket)) {
        if (deadline.hasExpired() || m_server.state() != QProcess::Running)
            return TestProcess::fail(error, QStringLiteral("pulseaudio opened no socket"));
        QThread::msleep(20);
    }
    m_events.setProcessChannelMode(QProcess::SeparateChannels);
    m_events.start(QStringLiteral("pactl"), {QStringLiteral("-s"), m_address, QStringLiteral("subscribe")});
    if (!m_events.waitForStarted(5000))
        return TestProcess::fail(error, QStringLiteral("pactl did not start: %1").arg(m_events.errorString()));
    // Set last, once both processes have started; programs started from here on inherit it.
    qputenv("PULSE_SERVER", m_address.toLocal8Bit());
    return true;
}

int SoundSink::countEvents(const char* line)
{
    // A zero timeout takes in what has already arrived without waiting, so a sound just played may
    // show only at a later call.
    m_events.waitForReadyRead(0);
    m_seen += m_events.readAllStandardOutput();
    // Counts over the whole text, not just the new piece, so a line split between two reads is
    // counted once it is complete.
    return int(m_seen.count(line));
}

int SoundSink::playedSounds()
{
    return countEvents("Event 'new' on sink-input");
}

int SoundSink::endedSounds()
{
    return countEvents("Event 'remove' on sink-input");
}

int SoundSink::mostAtOnce()
{
    countEvents("Event");  // reads what came
    int playing = 0;
    int most = 0;
    // Replays the events in order with a running count: new, new, remove, new goes 1, 2, 1, 2 and
    // gives 2.
    for (const QByteArray& line : m_seen.split('\n')) {
        if (line.contains("Event 'new' on sink-input"))
            most = std::max(most, ++playing);
        else if (line.contains("Event 'remove' on sink-input"))
            --playing;
    }
    return most;
}
