// The records of one completed socket read or write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SslTraceOutput.h"
#include "SslTraceStream.h"

namespace ssltap {

// Prints the direction line, then every record that the stream now holds
// whole: its header, then its body as handshake messages, an alert, a
// change-cipher-spec or a hex dump ("< encrypted >" once the direction's
// cipher hides it), and its MAC when the stream knows the MAC's length.
// Bytes of a record still incomplete wait in the stream, with a progress
// line. Data that starts with a printable character on an empty stream
// (plain HTTP) is not decoded.
void SslTraceRecords(SslTraceStream& s, SslTraceOutput& out, const uint8_t* data, size_t n,
                     SslTraceDirection direction);

}  // namespace ssltap
