// Fuzz target of the TLS trace decoder. The input chooses the verbose mode,
// the directions, where reads split and when a new client handshake starts:
//   byte 0        bit 0: verbose (hex dumps)
//   then steps:   control byte (bit 0: outbound, bit 1: new handshake first),
//                 2-byte big-endian length, that many bytes (fewer at the end)
// A failed internal check of the decoder, or a piece longer than its bound,
// stops the run as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SslTraceOutput.h"
#include "SslTraceRecords.h"
#include "SslTraceStream.h"

namespace {

void Print(void* /*arg*/, const char* piece)
{
    if (std::strlen(piece) >= ssltap::SslTraceOutput::kPieceSize) std::abort();
}

void Assertion(void* /*arg*/, const char* /*expression*/, const char* /*file*/, int /*line*/)
{
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    ssltap::SslTraceOutput out;
    out.print = &Print;
    out.assertion = &Assertion;
    out.verbose = (data[0] & 1) != 0;
    ssltap::SslTraceStream inbound;
    ssltap::SslTraceStream outbound;
    size_t pos = 1;
    while (pos + 3 <= size) {
        const uint8_t control = data[pos];
        size_t n = (static_cast<size_t>(data[pos + 1]) << 8) | data[pos + 2];
        pos += 3;
        if (n > size - pos) n = size - pos;
        if (control & 2) {
            inbound.Reset();
            outbound.Reset();
            out.cipherSuite = 0;
        }
        const bool outboundStep = (control & 1) != 0;
        ssltap::SslTraceRecords(
            outboundStep ? outbound : inbound, out, data + pos, n,
            outboundStep ? ssltap::SslTraceDirection::Outbound : ssltap::SslTraceDirection::Inbound);
        pos += n;
    }
    return 0;
}
