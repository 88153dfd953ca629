// libFuzzer target: the service's HTTP request head parser.
#include "service/Http/HttpRequestHead.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A rejected head passes; an accepted one must keep to the header limit and have a path
    // starting with '/', so an empty path traps.
    if (const auto head = HttpRequestHead::parse(bytes)) {
        if (head->headers.size() > HttpRequestHead::kMaxHeaders || !head->path.startsWith(QLatin1Char('/')))
            __builtin_trap();
        (void)head->contentLength();
        (void)head->isWebSocketUpgrade();
    }
    return 0;
}
