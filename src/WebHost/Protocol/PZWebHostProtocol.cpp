/*
 * Turns a message into bytes and back: its place in the variant as a quint16, then its fields in
 * order. Both directions share the same templates, so the list decides what a number means: 1 is
 * Quit in ToHost but Downloads in ToProgram.
 */
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QIODevice>

#include <array>

namespace PZWebHostProtocol {

namespace {

    // Writer and reader must set the same version, as the layout of Qt types can depend on it.
    constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

    template <typename List>
    QByteArray encodeAny(const List& message)
    {
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << quint16(message.index());
        std::visit([&out](const auto& m) { out << m; }, message);
        return body;
    }

    // The list's message at `index`, its fields empty.
    template <typename List, std::size_t... I>
    List makeAt(std::size_t index, std::index_sequence<I...>)
    {
        // A run-time index can't be a template argument, so a table holds one maker for each
        // alternative.
        static constexpr std::array<List (*)(), sizeof...(I)> make{+[] { return List(std::in_place_index<I>); }...};
        return make[index]();
    }

    template <typename List>
    std::optional<List> decodeAny(const QByteArray& body)
    {
        QDataStream in(body);
        in.setVersion(kStreamVersion);
        quint16 index = 0;
        in >> index;
        // The range check must come before makeAt, which indexes its table unchecked.
        if (in.status() != QDataStream::Ok || index >= std::variant_size_v<List>)
            return std::nullopt;
        List message = makeAt<List>(index, std::make_index_sequence<std::variant_size_v<List>>());
        std::visit([&in](auto& m) { in >> m; }, message);
        // Bytes left over are refused like missing ones, so the body must match the field list
        // exactly.
        if (in.status() != QDataStream::Ok || !in.atEnd())
            return std::nullopt;
        return message;
    }

}  // namespace

QByteArray encode(const ToHost& message)
{
    return encodeAny(message);
}

QByteArray encode(const ToProgram& message)
{
    return encodeAny(message);
}

std::optional<ToHost> decodeToHost(const QByteArray& body)
{
    return decodeAny<ToHost>(body);
}

std::optional<ToProgram> decodeToProgram(const QByteArray& body)
{
    return decodeAny<ToProgram>(body);
}

const char* nameOf(const ToHost& message)
{
    return std::visit([](const auto& m) { return m.messageName(); }, message);
}

const char* nameOf(const ToProgram& message)
{
    return std::visit([](const auto& m) { return m.messageName(); }, message);
}

}  // namespace PZWebHostProtocol
