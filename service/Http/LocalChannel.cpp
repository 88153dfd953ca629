/*
 * Links an in-process client to the service through plain functions and signals. Both ends close
 * through m_open, so closed() is emitted once and later messages are dropped.
 */
#include "service/Http/LocalChannel.h"

#include "service/Core/ServiceCore.h"

LocalChannel::LocalChannel(std::function<void(const QByteArray&)> deliver, std::function<void()> drop, QObject* parent)
    : ClientChannel(parent)
    , m_deliver(std::move(deliver))
    , m_drop(std::move(drop))
{
}

LocalChannel* LocalChannel::open(ServiceCore& core, std::function<void(const QByteArray&)> deliver, std::function<void()> drop,
                                 ClientSession::Role role)
{
    auto* channel = new LocalChannel(std::move(deliver), std::move(drop));
    core.attach(channel, role);
    return channel;
}

void LocalChannel::send(const QByteArray& text)
{
    if (m_open && m_deliver)
        m_deliver(text);
}

void LocalChannel::close()
{
    if (!m_open)
        return;
    // Cleared before m_drop runs, so a client that calls hangUp() or close() from it returns
    // early.
    m_open = false;
    if (m_drop)
        m_drop();
    emit closed();
}

void LocalChannel::receive(const QByteArray& text)
{
    if (m_open)
        emit received(text);
}

void LocalChannel::hangUp()
{
    if (!m_open)
        return;
    // The client left by itself, so m_drop is not called.
    m_open = false;
    emit closed();
}
