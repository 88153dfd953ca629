/*
 * Cuts the bytes of a local socket into messages and hands them to receivers from queued calls.
 * onReadyRead moves whole frames from m_buffer to m_waiting and queues one handOne for each; drain
 * and tellClosed empty the same list sooner. Ending has two steps: m_ended stops reading and
 * sending, m_closed stops hand-overs, so messages read before the peer went still arrive ahead of
 * closed().
 */
#include "WebHost/PZWebHostChannel.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "WebHost/Protocol/PZWebHostMessage.h"

#include <QLocalSocket>

PZWebHostChannel::PZWebHostChannel(int descriptor, QObject* parent)
    : QObject(parent)
    , m_socket(std::make_unique<QLocalSocket>())
{
    if (!m_socket->setSocketDescriptor(descriptor)) {
        PZ_LOG_ERROR("the web host socket cannot be used: %@", m_socket->errorString());
        // With both flags set and nothing connected, closed() is never emitted here; the owner has
        // to ask isOpen().
        m_ended = true;
        m_closed = true;
        return;
    }
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &PZWebHostChannel::onReadyRead);
    connect(m_socket.get(), &QLocalSocket::disconnected, this, &PZWebHostChannel::end);
    connect(m_socket.get(), &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        // A look that found nothing waiting (readWaiting, drain) ends nothing.
        if (error == QLocalSocket::SocketTimeoutError)
            return;
        if (error != QLocalSocket::PeerClosedError)
            PZ_LOG_ERROR("the web host socket failed: %@", m_socket->errorString());
        end();
    });
}

PZWebHostChannel::~PZWebHostChannel()
{
    m_ended = true;
    m_closed = true;
    m_socket->disconnect(this);
}

bool PZWebHostChannel::isOpen() const
{
    return !m_ended;
}

void PZWebHostChannel::send(const QByteArray& body)
{
    if (m_ended)
        return;
    m_socket->write(PZWebHostMessage::frame(body));
}

void PZWebHostChannel::flush(int ms)
{
    if (!m_ended && m_socket->bytesToWrite() > 0)
        m_socket->waitForBytesWritten(ms);
}

void PZWebHostChannel::drain()
{
    // Each successful wait emits readyRead, so onReadyRead fills m_waiting. If the peer's end sets
    // m_ended meanwhile, the loop below still hands over what was read.
    while (!m_ended && m_socket->waitForReadyRead(0)) {
    }
    while (!m_closed && !m_waiting.isEmpty())
        handOne();
}

void PZWebHostChannel::readWaiting()
{
    if (m_ended)
        return;
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    else
        m_socket->waitForReadyRead(0);
}

void PZWebHostChannel::close()
{
    m_closed = true;
    m_waiting.clear();
    if (m_ended)
        return;
    m_ended = true;
    // Comes before abort(), whose disconnected signal would otherwise run end().
    m_socket->disconnect(this);
    m_socket->abort();
}

void PZWebHostChannel::discard(std::unique_ptr<PZWebHostChannel> channel)
{
    if (!channel)
        return;
    channel->close();
    PZWebHostChannel* left = channel.release();
    left->m_discarded = true;
    // Else the last hand-over to return lets it go.
    if (left->m_handing == 0)
        delete left;
}

void PZWebHostChannel::onReadyRead()
{
    m_buffer += m_socket->readAll();
    QByteArray body;
    for (;;) {
        switch (PZWebHostMessage::take(m_buffer, &body)) {
        case PZWebHostMessage::Take::NeedMore:
            return;
        case PZWebHostMessage::Take::Broken:
            PZ_LOG_ERROR("the web host sent what is not a message; the socket is closed");
            // Valid frames read ahead of the broken one stay in m_waiting and are still handed
            // over before closed().
            m_socket->abort();
            end();
            return;
        case PZWebHostMessage::Take::Message:
            ++m_framesRead;
            m_waiting.append(body);
            QMetaObject::invokeMethod(this, &PZWebHostChannel::handOne, Qt::QueuedConnection);
            break;
        }
    }
}

void PZWebHostChannel::handOne()
{
    // Handed already (drained), or closed since.
    if (m_closed || m_waiting.isEmpty())
        return;
    // Taken off the list before the emit, because a receiver's nested event loop can re-enter
    // handOne and would hand it twice.
    const QByteArray body = m_waiting.takeFirst();
    ++m_handing;
    emit messageReceived(body);
    leftHandOver();
}

void PZWebHostChannel::leftHandOver()
{
    --m_handing;
    // If a channel is discarded two hand-overs deep, the inner return leaves m_handing at 1 and
    // the outer one reaches 0. Deletion is deferred because callers such as drain still read
    // members afterwards.
    if (m_discarded && m_handing == 0)
        deleteLater();
}

void PZWebHostChannel::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_socket->disconnect(this);
    // Told after what was read before: those hand-overs were queued first.
    QMetaObject::invokeMethod(this, &PZWebHostChannel::tellClosed, Qt::QueuedConnection);
}

void PZWebHostChannel::tellClosed()
{
    while (!m_closed && !m_waiting.isEmpty())
        handOne();
    if (m_closed)
        return;
    m_closed = true;
    // Counted like a message, since a receiver of closed() may discard the channel during the
    // emit.
    ++m_handing;
    emit closed();
    leftHandOver();
}
