#pragma once
// A sound server of the test's own whose microphone ("mic") is a 440 Hz sine
// and whose speakers ("out") play into nothing. useFolder() names its socket
// before anything connects to a sound server; start() brings it up and plugs
// the microphone in; pactl() changes it while the test runs.
#include <QProcess>
#include <QString>
#include <QStringList>

class SineMicrophone {
public:
    SineMicrophone() = default;
    ~SineMicrophone();
    SineMicrophone(const SineMicrophone&) = delete;
    SineMicrophone& operator=(const SineMicrophone&) = delete;

    // Points PULSE_RUNTIME_PATH and PULSE_SERVER of this process into `folder`.
    static void useFolder(const QString& folder);
    // False when the server did not come up within `timeoutMs` or took no microphone.
    bool start(int timeoutMs);
    // The sound server goes away, as when it crashes or the desktop ends it.
    void stop();
    // The sine again, as the default source.
    static bool plugIn();
    static bool pactl(const QStringList& arguments);

private:
    QProcess m_server;
};
