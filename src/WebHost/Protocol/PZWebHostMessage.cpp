/*
 * Puts a four-byte big-endian length before each body, and cuts whole bodies back out of a buffer
 * that fills as bytes arrive.
 */
#include "WebHost/Protocol/PZWebHostMessage.h"

#include <QtEndian>

namespace PZWebHostMessage {

QByteArray frame(const QByteArray& body)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    return frame + body;
}

Take take(QByteArray& buffer, QByteArray* body)
{
    if (buffer.size() < 4)
        return Take::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > kMaxFrameBytes || length == 0)
        return Take::Broken;
    // Nothing has been removed yet, so the caller can append more bytes and call again.
    if (buffer.size() < 4 + qsizetype(length))
        return Take::NeedMore;
    *body = buffer.mid(4, length);
    buffer.remove(0, 4 + qsizetype(length));
    return Take::Message;
}

}  // namespace PZWebHostMessage
