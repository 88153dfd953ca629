#pragma once
// The messages between the program and its web host: a name and its
// arguments, each framed by its length (four bytes, big-endian) so a reader
// knows where one ends on a stream socket.
#include <QByteArray>
#include <QString>
#include <QVariantList>

namespace PZWebHostMessage {

// A frame larger than this is taken for a broken peer.
inline constexpr quint32 kMaxFrameBytes = 4 * 1024 * 1024;

struct Message {
    QString name;
    QVariantList args;
};

enum class Take { Message,
                  NeedMore,
                  Broken };

QByteArray encode(const QString& name, const QVariantList& args = {});
// Takes the first whole message off the front of `buffer`.
Take take(QByteArray& buffer, Message* message);

}  // namespace PZWebHostMessage
