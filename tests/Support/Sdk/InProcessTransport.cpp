/*
 * Links a client to a far end in the same process, using zero-delay timers in place of a socket.
 * open() queues the call to the connector, which is handed functions to deliver and drop and
 * returns the link that send() uses. Each queued step captures the generation of its channel and
 * does nothing once hangUp() has moved it on.
 */
#include "Support/Sdk/InProcessTransport.h"

#include <QPointer>
#include <QTimer>

InProcessTransport::InProcessTransport(Connector connector, QObject* parent)
    : SdkTransport(parent)
    , m_connector(std::move(connector))
{
}

InProcessTransport::~InProcessTransport()
{
    hangUp();
}

void InProcessTransport::open()
{
    hangUp();
    // On a fresh object hangUp() makes this 1 and the increment 2; a close() before the timer
    // fires makes it 3, so the queued connect returns.
    const quint64 generation = ++m_generation;
    QPointer<InProcessTransport> self(this);
    auto deliver = [self, generation](const QByteArray& text) {
        if (!self)
            return;
        // The connector may deliver before it returns: the text waits a turn, by when m_open is
        // set.
        QTimer::singleShot(0, self.data(), [self, generation, text] {
            if (self && self->m_open && self->m_generation == generation)
                emit self->messageReceived(text);
        });
    };
    auto drop = [self, generation] {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self, generation] {
            if (!self || self->m_generation != generation || !self->m_open)
                return;
            self->m_open = false;
            self->m_link = {};
            emit self->closed();
        });
    };
    QTimer::singleShot(0, this, [this, generation, deliver, drop] {
        if (m_generation != generation)
            return;
        m_link = m_connector ? m_connector(deliver, drop) : Link{};
        if (!m_link.send) {
            emit closed();
            return;
        }
        m_open = true;
        emit opened();
    });
}

void InProcessTransport::close()
{
    hangUp();
}

bool InProcessTransport::isOpen() const
{
    return m_open;
}

void InProcessTransport::send(const QByteArray& text)
{
    if (!m_open || !m_link.send)
        return;
    auto send = m_link.send;
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, send, generation, text] {
        if (m_open && m_generation == generation)
            send(text);
    });
}

void InProcessTransport::hangUp()
{
    ++m_generation;
    const bool wasOpen = m_open;
    m_open = false;
    // Emptied before the far end is told, so a call back into this object finds no link to close
    // twice.
    Link link = std::exchange(m_link, {});
    if (wasOpen && link.close)
        link.close();
}
