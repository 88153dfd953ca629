// Scrambled configuration values as the service delivers them; the last byte
// of the input chooses the destination capacity.
#include "Helpers/Utilities/PZHexUtility.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int capacity = data[size - 1] % 96;
    std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size - 1);
    text.push_back('\0');
    // Exactly `capacity` bytes so that the sanitizer sees any write past it.
    char* out = static_cast<char*>(std::malloc(capacity > 0 ? capacity : 1));
    const int pairs = unscrambleHexString(text.data(), out, capacity);
    if (capacity > 0 && std::strlen(out) >= static_cast<size_t>(capacity))
        __builtin_trap();
    if (pairs < 0)
        __builtin_trap();
    // The reader applies it twice in a row.
    if (capacity > 0) {
        std::vector<char> again(static_cast<size_t>(capacity));
        unscrambleHexString(out, again.data(), capacity);
    }
    std::free(out);
    return 0;
}
