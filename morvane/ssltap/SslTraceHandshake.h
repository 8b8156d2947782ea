// The handshake messages of one handshake record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SslTraceOutput.h"
#include "SslTraceStream.h"

namespace ssltap {

// The protocol version in a record's header.
struct SslRecordVersion
{
    unsigned major;
    unsigned minor;
};

// Prints the messages of a handshake record body (its MAC left out). A
// message split across records waits in the stream and is printed whole
// once its last byte arrives. A ServerHello sets the output's cipher suite;
// a Finished under a cipher suite teaches the stream its MAC length.
void SslTraceHandshake(SslTraceStream& s, SslTraceOutput& out, SslRecordVersion version, const uint8_t* body, size_t n);

}  // namespace ssltap
