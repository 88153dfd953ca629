/*
 * Stands in for the recorder's microphone, screen and clock with objects that keep no state but a
 * shared pointer to a script. The session makes its sources through the factories of
 * Script::sources(), while the test keeps the same scripts and sends sound, changes the colour or
 * ticks through them. Time comes from the sound alone: sending buffers moves nowUs() and ticking
 * does not, so a test sends a quarter's sound before its tick. Each script's lock guards its
 * callback, which stop() or cancel() clears, so that later calls find nobody listening.
 */
#pragma once
// Sources a test drives by hand: the microphone sends the buffers it is told
// to, the screen shows a filled colour, the clock ticks on request.
#include "Capture/Recording/PZCaptureSources.h"

#include <QColor>
#include <QMutex>
#include <QList>
#include <QMutexLocker>
#include <atomic>
#include <cmath>
#include <memory>

struct MicrophoneScript {
    std::atomic<bool> available{true};
    std::atomic<bool> speaks{true};
    std::atomic<bool> tone{true};  // else silence
    std::atomic<int> channels{1};  // each the same tone
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<bool> holding{false};  // sound is kept back until release(), as a sound server may
    QMutex lock;
    // Set by start() and cleared by stop(), both under the lock; null means nobody listens.
    PZCaptureAudioSourceClient* client = nullptr;
    // Counts sound that is kept back too, so time runs on while nothing arrives. It stands still
    // when send() finds no client.
    std::atomic<qint64> sentFrames{0};
    QList<PZCaptureAudioBuffer> held;

    static constexpr int kRate = 48000;
    // 1200 / 48000 s, so ten buffers make a quarter second.
    static constexpr int kFramesPerBuffer = 1200;  // 25 ms

    // The clock of the test: the sound made so far, as if it came in real time.
    qint64 nowUs() const { return sentFrames * 1000000 / kRate; }

    // Hands on what was kept back.
    void release()
    {
        // Held during delivery, so that stop() on another thread waits until the buffers are
        // through. QMutex is not recursive: a client that called stop() from within its callback
        // would block for ever.
        QMutexLocker locker(&lock);
        for (const PZCaptureAudioBuffer& buffer : std::as_const(held))
            if (client)
                client->audioSourceDidOutput(buffer);
        // Emptied even without a client, so sound released after stop() is dropped. The holding
        // flag stays as it is, and later sound is kept back again.
        held.clear();
    }

    // The sound input goes away, as when the sound server ends.
    bool fail(const QString& reason)
    {
        QMutexLocker locker(&lock);
        if (!client)
            return false;
        client->audioSourceDidFail(reason);
        return true;
    }

    // `count` buffers of 25 ms of a 440 Hz tone; false when nobody listens.
    bool send(int count = 1)
    {
        QMutexLocker locker(&lock);
        if (!client)
            return false;
        for (int b = 0; b < count; ++b) {
            PZCaptureAudioBuffer buffer;
            buffer.sampleRate = kRate;
            buffer.channels = channels;
            buffer.format = PZCaptureAudioBuffer::Format::Int16;
            // Two bytes a sample: 2400 bytes for mono, 4800 for stereo.
            buffer.data.resize(kFramesPerBuffer * 2 * buffer.channels);
            auto* samples = reinterpret_cast<qint16*>(buffer.data.data());
            // Channels are interleaved. The phase counts from sentFrames, so the tone runs on
            // without a jump from one buffer to the next.
            for (int i = 0; i < kFramesPerBuffer; ++i)
                for (int c = 0; c < buffer.channels; ++c)
                    samples[i * buffer.channels + c]
                        = tone ? qint16(12000 * std::sin(2 * M_PI * 440 * double(sentFrames + i) / kRate)) : 0;
            // Stamped before the count moves on, so this is the time of the buffer's first frame:
            // the third buffer gets 50000. Sound that is kept back has this time still, however
            // late it is released.
            buffer.timestampUs = sentFrames * 1000000 / kRate;
            sentFrames += kFramesPerBuffer;
            if (holding)
                held.append(buffer);
            else
                client->audioSourceDidOutput(buffer);
        }
        return true;
    }
};

class ScriptedMicrophone : public PZCaptureAudioSource {
public:
    explicit ScriptedMicrophone(std::shared_ptr<MicrophoneScript> script)
        : m_script(std::move(script)) {}
    bool start(PZCaptureAudioSourceClient* client, QString* error) override
    {
        // Counted before the refusal, so a failed start counts too.
        ++m_script->starts;
        if (!m_script->available) {
            *error = QStringLiteral("scripted: none");
            return false;
        }
        QMutexLocker locker(&m_script->lock);
        m_script->client = client;
        // Without this call the start still succeeds, but the client never hears that the
        // microphone runs.
        if (m_script->speaks)
            client->audioSourceDidStart();
        return true;
    }
    void stop() override
    {
        ++m_script->stops;
        QMutexLocker locker(&m_script->lock);
        m_script->client = nullptr;
    }

private:
    std::shared_ptr<MicrophoneScript> m_script;
};

struct ScreenScript {
    std::atomic<bool> available{true};
    std::atomic<int> captures{0};
    std::atomic<bool> changeWhileCapturing{false};
    QMutex lock;
    QColor colour = Qt::red;
    std::function<void()> changed;
    QRect rect;

    void change(const QColor& next)
    {
        std::function<void()> report;
        {
            QMutexLocker locker(&lock);
            colour = next;
            // Copied under the lock and called after it, so the callback may reach capture() or
            // stop(), which take the same lock.
            report = changed;
        }
        if (report)
            report();
    }
};

class ScriptedScreen : public PZCaptureFrameSource {
public:
    explicit ScriptedScreen(std::shared_ptr<ScreenScript> script)
        : m_script(std::move(script)) {}
    bool start(const QRect& rect, const QList<quint32>&, std::function<void()> changed, QString* error) override
    {
        if (!m_script->available) {
            *error = QStringLiteral("scripted: no screen");
            return false;
        }
        QMutexLocker locker(&m_script->lock);
        m_script->changed = std::move(changed);
        m_script->rect = rect;
        return true;
    }
    QImage capture() override
    {
        ++m_script->captures;
        QImage image(m_script->rect.size(), QImage::Format_RGB32);
        std::function<void()> report;
        {
            QMutexLocker locker(&m_script->lock);
            image.fill(m_script->colour);
            // The exchange clears the flag, so one request gives one report. It goes out after the
            // picture is filled and before capture() returns.
            if (m_script->changeWhileCapturing.exchange(false))
                report = m_script->changed;
        }
        if (report)
            report();
        return image;
    }
    void stop() override
    {
        QMutexLocker locker(&m_script->lock);
        m_script->changed = nullptr;
    }

private:
    std::shared_ptr<ScreenScript> m_script;
};

struct ClockScript {
    QMutex lock;
    std::function<void(int)> handler;
    bool suspended = false;
    std::atomic<int> suspends{0};
    std::atomic<int> resumes{0};
    std::atomic<int> cancels{0};

    // `quarters`: how many quarter seconds passed since the last tick (more when it comes late).
    bool tick(int quarters = 1)
    {
        QMutexLocker locker(&lock);
        if (!handler || suspended)
            return false;
        // Runs under the lock, so suspend() or cancel() on another thread returns only when the
        // tick is done. The handler itself must not call them.
        handler(quarters);
        return true;
    }
};

class ScriptedClock : public PZCaptureClock {
public:
    explicit ScriptedClock(std::shared_ptr<ClockScript> script)
        : m_script(std::move(script)) {}
    void start(std::function<void(int)> tick) override
    {
        QMutexLocker locker(&m_script->lock);
        m_script->handler = std::move(tick);
        m_script->suspended = false;
    }
    void suspend() override
    {
        ++m_script->suspends;
        QMutexLocker locker(&m_script->lock);
        m_script->suspended = true;
    }
    void resume() override
    {
        ++m_script->resumes;
        QMutexLocker locker(&m_script->lock);
        m_script->suspended = false;
    }
    void cancel() override
    {
        ++m_script->cancels;
        QMutexLocker locker(&m_script->lock);
        m_script->handler = nullptr;
    }

private:
    std::shared_ptr<ClockScript> m_script;
};

struct Script {
    std::shared_ptr<MicrophoneScript> microphone = std::make_shared<MicrophoneScript>();
    std::shared_ptr<ScreenScript> screen = std::make_shared<ScreenScript>();
    std::shared_ptr<ClockScript> clock = std::make_shared<ClockScript>();

    PZCaptureSources sources() const
    {
        PZCaptureSources sources;
        // The factories hold copies of the pointers, so they stay valid when the test replaces its
        // Script. A source made for a second recording goes on with the same counters.
        auto m = microphone;
        auto s = screen;
        auto c = clock;
        sources.microphone = [m] { return std::make_unique<ScriptedMicrophone>(m); };
        sources.screen = [s] { return std::make_unique<ScriptedScreen>(s); };
        sources.clock = [c] { return std::make_unique<ScriptedClock>(c); };
        sources.now = [m] { return m->nowUs(); };
        sources.hasMicrophone = [m] { return m->available.load(); };
        return sources;
    }
};
