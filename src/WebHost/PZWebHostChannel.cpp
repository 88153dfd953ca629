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
        m_ended = true;
        return;
    }
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &PZWebHostChannel::onReadyRead);
    connect(m_socket.get(), &QLocalSocket::disconnected, this, &PZWebHostChannel::end);
    connect(m_socket.get(), &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::PeerClosedError)
            PZ_LOG_ERROR("the web host socket failed: %@", m_socket->errorString());
        end();
    });
}

PZWebHostChannel::~PZWebHostChannel()
{
    m_ended = true;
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
    while (!m_ended && m_socket->waitForReadyRead(0)) {
    }
}

void PZWebHostChannel::close()
{
    if (m_ended)
        return;
    m_ended = true;
    m_socket->disconnect(this);
    m_socket->abort();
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
            m_socket->abort();
            end();
            return;
        case PZWebHostMessage::Take::Message:
            emit messageReceived(body);
            // A receiver may have closed the channel.
            if (m_ended)
                return;
            break;
        }
    }
}

void PZWebHostChannel::end()
{
    if (m_ended)
        return;
    m_ended = true;
    emit closed();
}
