/*
 * Captures the default microphone and passes its sound on in short, timestamped pieces. start()
 * opens the source and connects its signals, each readyRead leads to readAvailable(), and stop()
 * cuts the signals before it closes the source. The frame count and the estimated time of the
 * first frame carry over from read to read and give each piece its timestamp.
 */
#include "Modules/Media/MediaAudioInput.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>

MediaAudioInput::MediaAudioInput() = default;

MediaAudioInput::~MediaAudioInput()
{
    stop();
}

// `error` is written without a check, so it must not be null.
bool MediaAudioInput::start(AudioInput::Handlers handlers, QString* error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        *error = QStringLiteral("the system has no sound input");
        return false;
    }
    QAudioFormat format = device.preferredFormat();
    // Handlers get only Int16 or Float. Any other preferred format is switched to Float, or to
    // Int16 when the device does not support Float.
    if (format.sampleFormat() != QAudioFormat::Int16 && format.sampleFormat() != QAudioFormat::Float) {
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            format.setSampleFormat(QAudioFormat::Int16);
    }
    m_handlers = std::move(handlers);
    m_format = format;
    m_source = std::make_unique<QAudioSource>(device, format);
    // Pieces of about 20 ms keep the pause and the size check prompt.
    m_source->setBufferSize(format.bytesForDuration(100000));
    // Connected before the source starts, so an error during opening is heard as well. An underrun
    // is not reported as a failure.
    QObject::connect(m_source.get(), &QAudioSource::stateChanged, m_source.get(), [this](QAudio::State) {
        if (m_source && m_source->error() != QAudio::NoError && m_source->error() != QAudio::UnderrunError
            && m_handlers.failed)
            m_handlers.failed(QStringLiteral("sound input error %1").arg(int(m_source->error())));
    });
    m_device = m_source->start();
    if (!m_device) {
        *error = QStringLiteral("the sound input cannot be opened");
        m_source.reset();
        return false;
    }
    // Zero makes the next read set m_firstFrameUs afresh instead of comparing with an earlier
    // recording.
    m_framesRead = 0;
    QObject::connect(m_device, &QIODevice::readyRead, m_source.get(), [this] { readAvailable(); });
    return true;
}

void MediaAudioInput::readAvailable()
{
    if (!m_device)
        return;
    const int piece = m_format.bytesForDuration(20000);
    QByteArray data = m_device->readAll();
    if (data.isEmpty())
        return;
    const qint64 rate = std::max(1, m_format.sampleRate());
    // Takes the newest sample as heard just now and counts back over all frames so far. At 48000
    // Hz, 4800 frames read at 1000000 give 900000; 4800 more at 1080000 give 880000, which is
    // earlier and replaces it.
    const qint64 start = AudioInput::clockUs() - (m_framesRead + m_format.framesForBytes(data.size())) * 1000000 / rate;
    if (m_framesRead == 0 || start < m_firstFrameUs)
        m_firstFrameUs = start;
    // The last piece may be shorter, so the count grows by the frames it really holds.
    for (qsizetype at = 0; at < data.size(); at += piece) {
        const QByteArray part = data.mid(at, piece);
        const qint64 timestamp = m_firstFrameUs + m_framesRead * 1000000 / rate;
        m_framesRead += m_format.framesForBytes(part.size());
        if (m_handlers.data)
            m_handlers.data(part, m_format, timestamp);
    }
}

void MediaAudioInput::stop()
{
    if (!m_source)
        return;
    // Disconnecting first keeps the state change caused by stopping from reaching the failure
    // handler.
    m_source->disconnect();
    if (m_device)
        m_device->disconnect();
    m_source->stop();
    m_source.reset();
    // The device belongs to the source just destroyed, so the pointer must not outlive it.
    m_device = nullptr;
}
