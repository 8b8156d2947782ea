// TLS records and handshake messages built byte by byte for the trace tests,
// and the fuzz target's input format built from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ssltap_test {

using Bytes = std::vector<uint8_t>;

// Big-endian numbers of 1 to 4 bytes.
Bytes U8(unsigned value);
Bytes U16(unsigned value);
Bytes U24(unsigned value);
Bytes U32(uint32_t value);
Bytes Filled(size_t n, uint8_t value);
Bytes Text(const std::string& text);
Bytes Cat(std::initializer_list<Bytes> parts);
// The first n bytes, and the bytes from n on.
Bytes Head(const Bytes& bytes, size_t n);
Bytes Tail(const Bytes& bytes, size_t n);

// A record: type, version, 2-byte length, body.
Bytes Record(uint8_t type, const Bytes& body, uint8_t major = 3, uint8_t minor = 3);
// A handshake message: type, 3-byte length, body.
Bytes Message(uint8_t type, const Bytes& body);
Bytes HandshakeRecord(const Bytes& messages);

// Hello bodies with a zero random; `extensions` is the list's content, left
// out entirely when empty.
Bytes ClientHelloBody(const std::vector<unsigned>& suites, const Bytes& extensions = {});
Bytes ServerHelloBody(unsigned suite, const Bytes& extensions = {});
Bytes Extension(unsigned type, const Bytes& data);

// One step of the fuzz target's input.
struct FuzzStep
{
    bool outbound = false;
    bool newHandshake = false;  // the streams start afresh before the bytes
    Bytes bytes;
};
// The input that makes the fuzz target replay the steps.
Bytes FuzzInput(bool verbose, const std::vector<FuzzStep>& steps);

}  // namespace ssltap_test
