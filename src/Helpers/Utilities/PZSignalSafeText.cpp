/*
 * Builds text in storage given by the caller and sends it out with plain write calls. It uses no
 * heap, locks or stdio, which a signal handler must avoid. The number functions go through append,
 * which enforces the capacity.
 */
#include "Helpers/Utilities/PZSignalSafeText.h"

#include <cerrno>
#include <unistd.h>

SignalSafeText::Buffer::Buffer(char* storage, size_t capacity)
    : m_storage(storage)
    , m_capacity(capacity)
{
    if (m_capacity > 0)
        m_storage[0] = '\0';
}

void SignalSafeText::Buffer::append(const char* text, size_t count)
{
    if (!text || m_capacity == 0)
        return;
    // One byte stays free for the terminator: a capacity of 8 holds 7 characters, and the rest is
    // dropped silently.
    for (size_t i = 0; i < count && m_length + 1 < m_capacity; ++i)
        m_storage[m_length++] = text[i];
    m_storage[m_length] = '\0';
}

void SignalSafeText::Buffer::append(const char* text)
{
    append(text, SignalSafeText::length(text));
}

void SignalSafeText::Buffer::appendPadded(long long value, int width)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest long long, whose positive value would
    // overflow.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude && n < 22);
    // Digits are stored last first, so the padding lands in front. The width leaves out the sign:
    // -5 at width 3 gives "-005".
    while (n < width && n < 22)
        digits[n++] = '0';
    if (negative)
        append("-", 1);
    while (n > 0)
        append(&digits[--n], 1);
}

void SignalSafeText::Buffer::appendDecimal(long long value)
{
    appendPadded(value, 1);
}

void SignalSafeText::Buffer::appendHex(uintptr_t value)
{
    static const char hex[] = "0123456789abcdef";
    char digits[2 + sizeof(uintptr_t) * 2];
    digits[0] = '0';
    digits[1] = 'x';
    // Leading zeros are kept, so with 64-bit addresses the text has 18 characters.
    for (size_t i = 0; i < sizeof(uintptr_t) * 2; ++i)
        digits[2 + i] = hex[(value >> (4 * (sizeof(uintptr_t) * 2 - 1 - i))) & 0xf];
    append(digits, sizeof digits);
}

size_t SignalSafeText::length(const char* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

bool SignalSafeText::writeAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part of the data, so the loop goes on with the rest.
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}
