#pragma once
// Text building that is safe inside a signal handler: fixed buffers, no
// allocation, no locale, no stdio.
#include <cstddef>
#include <cstdint>

namespace SignalSafeText {

// Appends into a caller's buffer, always NUL-terminated, silently cut at its end.
class Buffer {
public:
    Buffer(char* storage, size_t capacity);
    void append(const char* text);
    void append(const char* text, size_t length);
    void appendDecimal(long long value);
    // At least `width` digits, zero-padded.
    void appendPadded(long long value, int width);
    void appendHex(uintptr_t value);
    size_t length() const { return m_length; }
    const char* data() const { return m_storage; }

private:
    char* m_storage;
    size_t m_capacity;
    size_t m_length = 0;
};

size_t length(const char* text);
// write(2) until everything is written or an error other than EINTR.
bool writeAll(int fd, const char* data, size_t length);

}  // namespace SignalSafeText
