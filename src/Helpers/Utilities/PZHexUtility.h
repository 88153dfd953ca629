#pragma once
// Hexadecimal texts and the light scramble of configuration values. The key
// text is the product setting "pluginScrambleKey" (shared with the service);
// the scrambler's fixed seed is "pluginScrambleSeed".
#include <cstdint>

// Two lower-case digits in a buffer shared with the scrambler (not thread-safe).
const char* hexStringFromByte(uint8_t byte);
// Value of the hex digits at the start of the text; 0 when it begins with none.
int intFromHexString(const char* text);
// Writes the scrambled text of `source` into `destination` (terminated);
// returns the characters written plus 2, or 0 when nothing fits or there is no key.
int scrambleToHexString(const char* source, char* destination, int capacity);
// Writes at most capacity - 1 unscrambled characters and the terminator;
// returns the number of data pairs decoded (0 when the text ends within its header).
int unscrambleHexString(const char* text, char* destination, int capacity);
