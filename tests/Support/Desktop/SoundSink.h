#pragma once
// A sound server of the test's own with a sink that plays into nothing, so
// the application has somewhere to play its sounds and the test hears each
// one start. start() points PULSE_SERVER of this process (and so of the
// processes it starts) at it.
#include <QProcess>
#include <QString>

class SoundSink {
public:
    SoundSink() = default;
    ~SoundSink();
    SoundSink(const SoundSink&) = delete;
    SoundSink& operator=(const SoundSink&) = delete;

    // `folder`: an empty private folder of the test's.
    bool start(const QString& folder, QString* error);
    QString serverAddress() const { return m_address; }
    // Sounds that began to play so far, and those that have ended (their
    // streams gone: a looping sound never ends).
    int playedSounds();
    int endedSounds();
    // The most sounds that were playing at the same time so far.
    int mostAtOnce();

private:
    int countEvents(const char* line);

    QProcess m_server;
    QProcess m_events;
    QString m_address;
    QByteArray m_seen;
};
