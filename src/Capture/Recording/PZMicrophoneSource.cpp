/*
 * Passes sound from the audio input on to the client as capture buffers. The first data after
 * start() triggers audioSourceDidStart() just before its own buffer is delivered, and failures are
 * forwarded with their reason. The handlers keep the client pointer, so the client must outlive
 * the input's use of them.
 */
#include "Capture/Recording/PZMicrophoneSource.h"

bool PZMicrophoneSource::start(PZCaptureAudioSourceClient* client, QString* error)
{
    // Cleared before the input starts, so a restarted source announces itself again.
    m_running = false;
    AudioInput::Handlers handlers;
    handlers.data = [this, client](const QByteArray& samples, const QAudioFormat& format, qint64 timestampUs) {
        if (!m_running) {
            m_running = true;
            client->audioSourceDidStart();
        }
        PZCaptureAudioBuffer buffer;
        buffer.data = samples;
        buffer.sampleRate = format.sampleRate();
        buffer.channels = format.channelCount();
        buffer.format = format.sampleFormat() == QAudioFormat::Float ? PZCaptureAudioBuffer::Format::Float
                                                                     : PZCaptureAudioBuffer::Format::Int16;
        buffer.timestampUs = timestampUs;
        client->audioSourceDidOutput(buffer);
    };
    handlers.failed = [client](const QString& reason) { client->audioSourceDidFail(reason); };
    return m_input.start(std::move(handlers), error);
}

void PZMicrophoneSource::stop()
{
    m_input.stop();
}
