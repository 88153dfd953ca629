/*
 * Turns a name and its arguments into a length-prefixed frame and back. Decoding works on the
 * front of a growing buffer and removes a frame only once it has been read whole, so NeedMore and
 * Broken leave both the buffer and the caller's message as they were.
 */
#include "WebHost/PZWebHostMessage.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace PZWebHostMessage {

namespace {
    constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
}

QByteArray encode(const QString& name, const QVariantList& args)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << name << args;
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    return frame + body;
}

Take take(QByteArray& buffer, Message* message)
{
    if (buffer.size() < 4)
        return Take::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before waiting for the body, so an oversized length does not keep the reader
    // collecting bytes for it.
    if (length > kMaxFrameBytes)
        return Take::Broken;
    if (buffer.size() < 4 + qsizetype(length))
        return Take::NeedMore;
    const QByteArray body = buffer.mid(4, length);
    QDataStream in(body);
    in.setVersion(kStreamVersion);
    Message read;
    in >> read.name >> read.args;
    // Bytes left over are as wrong as a short read: the length must cover exactly one name and its
    // list.
    if (in.status() != QDataStream::Ok || !in.atEnd() || read.name.isEmpty())
        return Take::Broken;
    buffer.remove(0, 4 + qsizetype(length));
    *message = std::move(read);
    return Take::Message;
}

}  // namespace PZWebHostMessage
