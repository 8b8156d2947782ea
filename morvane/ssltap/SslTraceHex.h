// Hex dump of bytes, 16 a line with their offset and their characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SslTraceOutput.h"

namespace ssltap {

// One piece per line: "%4x:", the bytes as "%02x " with a blank before
// every fourth, " | " and the printable ones; a short last line is padded
// so its characters line up.
void SslTraceHex(const SslTraceOutput& out, const uint8_t* data, size_t n);

}  // namespace ssltap
