/*
 * Opens the microphone that MediaDefaultSource picks and passes its sound to the handlers in
 * short, time-stamped pieces. Qt's readyRead drives readAvailable(), which cuts and stamps the
 * data, while state changes and a repeating timer drive checkFailed(). Both rest on the frame
 * count and last read time that readAvailable() keeps. start() must succeed before either does any
 * work, and stop() cuts the connections before it lets the source go.
 */
#include "ModuleBodies/Media/MediaAudioInput.h"

#include "ModuleBodies/Media/MediaDefaultSource.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>

MediaAudioInput::MediaAudioInput() = default;

MediaAudioInput::~MediaAudioInput()
{
    stop();
}

bool MediaAudioInput::start(AudioInput::Handlers handlers, QString* error)
{
    const QAudioDevice device = MediaDefaultSource::device();
    if (device.isNull()) {
        *error = QStringLiteral("the system has no sound input");
        return false;
    }
    QAudioFormat format = device.preferredFormat();
    // Handlers are only ever given Int16 or Float samples; a device that prefers another type is
    // asked for Float first, then Int16.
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
    // The source is the context object here and below, so these connections end with it.
    QObject::connect(m_source.get(), &QAudioSource::stateChanged, m_source.get(), [this](QAudio::State) { checkFailed(); });
    // The sound server going away is not always told as a state change.
    auto* watch = new QTimer(m_source.get());
    QObject::connect(watch, &QTimer::timeout, m_source.get(), [this] { checkFailed(); });
    watch->start(kWatchMs);
    m_device = m_source->start();
    if (!m_device) {
        *error = QStringLiteral("the sound input cannot be opened");
        m_source.reset();
        return false;
    }
    // Reset before readyRead is connected, so the first read starts from zero. m_lastReadUs needs
    // no reset: the silence test looks at it only once frames have been read.
    m_framesRead = 0;
    m_failed = false;
    m_started = true;
    QObject::connect(m_device, &QIODevice::readyRead, m_source.get(), [this] { readAvailable(); });
    return true;
}

void MediaAudioInput::checkFailed()
{
    // Not while start() is under way: the source tells its first states before it hands out its device.
    if (!m_source || !m_started || m_failed)
        return;
    const QAudio::Error error = m_source->error();
    // A sound server that went away may leave the source looking active: it only stops giving sound.
    const bool silent = m_framesRead > 0 && AudioInput::clockUs() - m_lastReadUs > kSilentUs;
    const bool gone = (error != QAudio::NoError && error != QAudio::UnderrunError) || !m_device
        || m_source->state() == QAudio::StoppedState || silent;
    if (!gone)
        return;
    m_failed = true;
    if (m_handlers.failed)
        m_handlers.failed(QStringLiteral("sound input error %1").arg(int(error)));
}

void MediaAudioInput::readAvailable()
{
    if (!m_device)
        return;
    const int piece = m_format.bytesForDuration(20000);
    QByteArray data = m_device->readAll();
    if (data.isEmpty())
        return;
    m_lastReadUs = AudioInput::clockUs();
    const qint64 rate = std::max(1, m_format.sampleRate());
    // Counts back from now by all frames heard so far. At 48000 Hz, 4800 frames read at 10.00 s
    // give a start of 9.90 s; 960 more at 10.01 s give 9.89 s, which is earlier and replaces it.
    const qint64 start = AudioInput::clockUs() - (m_framesRead + m_format.framesForBytes(data.size())) * 1000000 / rate;
    if (m_framesRead == 0 || start < m_firstFrameUs)
        m_firstFrameUs = start;
    for (qsizetype at = 0; at < data.size(); at += piece) {
        const QByteArray part = data.mid(at, piece);
        const qint64 timestamp = m_firstFrameUs + m_framesRead * 1000000 / rate;
        m_framesRead += m_format.framesForBytes(part.size());
        if (m_handlers.data)
            m_handlers.data(part, m_format, timestamp);
    }
}

bool MediaAudioInput::isAvailable() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

void MediaAudioInput::stop()
{
    if (!m_source)
        return;
    // Disconnected first, so that the state change stop() causes is not reported as a failure.
    m_source->disconnect();
    if (m_device)
        m_device->disconnect();
    m_started = false;
    m_source->stop();
    m_source.reset();
    m_device = nullptr;
}
