/*
 * Converts between bytes and hex digits, and hides a text by XOR with a repeating key. A scrambled
 * text is a run of hex pairs: a start byte, a pair whose low two bits count the filler, up to
 * three filler pairs, then one pair per source character. The unscrambler reads that header to
 * find the first data pair and key position, so both sides need the same key. The seed matters to
 * the scrambler alone, and being fixed it makes equal sources give equal texts.
 */
#include "Helpers/Utilities/PZHexUtility.h"

#include "Platform/Bundle.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Each hexStringFromByte call overwrites this, so copy the result before the next call, as
// appendByte does.
char g_scratch[8];

QByteArray scrambleKey()
{
    return Bundle::productSetting(QStringLiteral("pluginScrambleKey")).toLatin1();
}

uint32_t scrambleSeed()
{
    return Bundle::productSetting(QStringLiteral("pluginScrambleSeed")).toUInt();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Value of up to `count` leading hex digits of text[0..length).
unsigned readHex(const char* text, size_t length, size_t count)
{
    unsigned value = 0;
    for (size_t i = 0; i < count && i < length; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

}  // namespace

const char* hexStringFromByte(uint8_t byte)
{
    std::snprintf(g_scratch, sizeof g_scratch, "%02x", byte);
    return g_scratch;
}

// Takes no "0x" prefix: "1f" gives 31, but "0x1f" stops at the x and gives 0. Beyond eight digits
// only the low 32 bits remain.
int intFromHexString(const char* text)
{
    if (!text)
        return 0;
    uint32_t value = 0;
    for (const char* p = text; hexDigit(*p) >= 0; ++p)
        value = value * 16 + static_cast<uint32_t>(hexDigit(*p));
    return static_cast<int>(value);
}

int scrambleToHexString(const char* source, char* destination, int capacity)
{
    if (!destination || capacity <= 0)
        return 0;
    destination[0] = '\0';
    const QByteArray key = scrambleKey();
    const size_t keyLength = std::strlen(key.constData());
    if (keyLength == 0)
        return 0;

    std::minstd_rand random(scrambleSeed());
    const uint32_t r = random();
    const unsigned fillerCount = r & 3;
    const int headerLength = 4 + 2 * static_cast<int>(fillerCount);
    if (capacity < headerLength + 1)
        return 0;

    int written = 0;
    auto appendByte = [&](unsigned value) {
        std::memcpy(destination + written, hexStringFromByte(static_cast<uint8_t>(value)), 2);
        written += 2;
        destination[written] = '\0';
    };
    appendByte(r & 0xff);
    // The low two bits repeat those of r, which tells the reader the filler count; the upper six
    // are noise.
    appendByte((r & 3) | (random() & 0xfc));
    for (unsigned i = 0; i < fillerCount; ++i)
        appendByte(random() & 0xff);

    // With a key of 3 characters and a start byte of 07, the first key position is 7 % 3 = 1.
    size_t position = (r & 0xff) % keyLength;
    for (const char* p = source ? source : ""; *p; ++p) {
        // A pair needs two digits and the terminator; a longer source is cut at a whole pair.
        if (written + 3 > capacity)
            break;
        appendByte(static_cast<unsigned char>(*p) ^ static_cast<unsigned char>(key.at(static_cast<qsizetype>(position))));
        if (capacity - written < 5)
            break;
        position = (position + 1) % keyLength;
    }
    return written + 2;
}

int unscrambleHexString(const char* text, char* destination, int capacity)
{
    if (!destination || capacity <= 0)
        return 0;
    destination[0] = '\0';
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    const QByteArray key = scrambleKey();
    const size_t keyLength = std::strlen(key.constData());
    const unsigned start = readHex(text, length, 2);
    const unsigned fillerCount = length > 2 ? readHex(text + 2, length - 2, 2) & 3 : 0;
    size_t cursor = 4 + 2 * fillerCount;
    if (cursor >= length || keyLength == 0)
        return 0;

    size_t position = start % keyLength;
    int pairs = 0;
    int out = 0;
    while (cursor < length && out < capacity - 1) {
        const unsigned value = readHex(text + cursor, length - cursor, 2);
        cursor += 2;
        const char decoded = static_cast<char>(value ^ static_cast<unsigned char>(key.at(static_cast<qsizetype>(position))));
        // A zero would end the text early, so it is left out, yet its pair still counts and moves
        // the key on. The result can therefore exceed the characters stored.
        if (decoded != '\0')
            destination[out++] = decoded;
        ++pairs;
        position = (position + 1) % keyLength;
    }
    destination[out] = '\0';
    return pairs;
}
