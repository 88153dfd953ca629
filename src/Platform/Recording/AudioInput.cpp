/*
 * Keeps at most one input device. start() drops any earlier device, creates one and keeps it only
 * if it starts, so a held device is a started one; isAvailable() asks a temporary device and
 * leaves a running recording's device alone.
 */
#include "Platform/Recording/AudioInput.h"

#include "Platform/Recording/AudioInputDevice.h"

AudioInput::AudioInput() = default;

AudioInput::~AudioInput()
{
    stop();
}

bool AudioInput::start(Handlers handlers, QString* error)
{
    stop();
    m_device = AudioInputDevice::create(error);
    if (!m_device)
        return false;
    if (m_device->start(std::move(handlers), error))
        return true;
    m_device.reset();
    return false;
}

bool AudioInput::isAvailable()
{
    const std::unique_ptr<AudioInputDevice> device = AudioInputDevice::create(nullptr);
    return device && device->isAvailable();
}

void AudioInput::stop()
{
    if (!m_device)
        return;
    m_device->stop();
    m_device.reset();
}
