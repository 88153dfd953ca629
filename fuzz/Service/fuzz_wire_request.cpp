// libFuzzer target: the service's parser of client messages.
#include "service/Wire/WireMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const WireParse parsed = WireMessage::parseRequest(text, 64 * 1024);
    // Only the Request outcome carries promises: an id of 1 or more and a non-empty op. An id of 0
    // traps, while other outcomes pass unchecked.
    if (parsed.outcome == WireParse::Outcome::Request && (parsed.request.id < 1 || parsed.request.op.isEmpty()))
        __builtin_trap();
    return 0;
}
