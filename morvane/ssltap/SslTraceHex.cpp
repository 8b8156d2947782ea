/*
 * Builds the dump line by line and prints a line only when it is finished, so nothing is printed
 * when n is 0.
 */
#include "SslTraceHex.h"

#include <cstdio>
#include <string>

namespace ssltap {

void SslTraceHex(const SslTraceOutput& out, const uint8_t* data, size_t n)
{
    for (size_t offset = 0; offset < n; offset += 16) {
        char cell[8];
        // The mask keeps the offset column four digits wide, so it starts over after 65536 bytes:
        // offset 65552 shows as "  10:".
        std::snprintf(cell, sizeof cell, "%4x:", static_cast<unsigned>(offset & 0xFFFF));
        std::string line = cell;
        std::string chars;
        for (size_t i = 0; i < 16; ++i) {
            if (i % 4 == 0) line += ' ';
            if (offset + i < n) {
                const uint8_t byte = data[offset + i];
                std::snprintf(cell, sizeof cell, "%02x ", byte);
                line += cell;
                chars += (byte >= 32 && byte <= 127) ? static_cast<char>(byte) : '.';
            } else {
                line += "   ";
            }
        }
        out.Print("%s | %s\n", line.c_str(), chars.c_str());
    }
}

}  // namespace ssltap
