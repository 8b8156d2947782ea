// Whole numbers as "%0Nd" writes them, without parsing a format: every
// identifier and operation of the kit is stamped with a date-time.
#pragma once

#include <cstdio>
#include <cstring>

// Writes value as std::snprintf's "%0*d" writes it with width (1 to 9),
// without a terminating zero, and returns the end; at has room for 12 bytes.
inline char* WriteFixedDigits(char* at, int value, int width)
{
    int limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    if (value < 0 || value >= limit) {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%0*d", width, value);
        std::memcpy(at, text, static_cast<size_t>(length));
        return at + length;
    }
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

// A date-time as "%04d%02d%02d%02d%02d%02d" writes it, and returns the end;
// at has room for 72 bytes, a field each as wide as any int.
inline char* WriteDateTimeDigits(char* at, int year, int month, int day, int hour, int minute, int second)
{
    at = WriteFixedDigits(at, year, 4);
    at = WriteFixedDigits(at, month, 2);
    at = WriteFixedDigits(at, day, 2);
    at = WriteFixedDigits(at, hour, 2);
    at = WriteFixedDigits(at, minute, 2);
    return WriteFixedDigits(at, second, 2);
}
