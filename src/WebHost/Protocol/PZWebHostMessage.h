#pragma once
// The frames between the program and its web host: each message's bytes
// (PZWebHostProtocol) behind their length (four bytes, big-endian), so a
// reader knows where one ends on a stream socket.
#include <QByteArray>

namespace PZWebHostMessage {

// A frame larger than this is taken for a broken peer.
inline constexpr quint32 kMaxFrameBytes = 4 * 1024 * 1024;

enum class Take { Message,
                  NeedMore,
                  Broken };

QByteArray frame(const QByteArray& body);
// Takes the first whole frame's body off the front of `buffer`; an empty one is broken.
Take take(QByteArray& buffer, QByteArray* body);

}  // namespace PZWebHostMessage
