/*
 * Builds TLS bytes from the inside out: number helpers make the fields, Cat joins them, and each
 * outer layer puts its length before a finished body. So a hello body goes into Message, that into
 * HandshakeRecord. FuzzInput instead frames raw steps for replay.
 */
#include "TlsBytes.h"

#include <algorithm>

namespace ssltap_test {

namespace {

Bytes BigEndian(uint32_t value, int bytes)
{
    Bytes out;
    // Most significant byte first: 0x1234 in two bytes gives 12 34. Bits above the asked width are
    // dropped.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

}  // namespace

Bytes U8(unsigned value)
{
    return BigEndian(value, 1);
}
Bytes U16(unsigned value)
{
    return BigEndian(value, 2);
}
Bytes U24(unsigned value)
{
    return BigEndian(value, 3);
}
Bytes U32(uint32_t value)
{
    return BigEndian(value, 4);
}
Bytes Filled(size_t n, uint8_t value)
{
    return Bytes(n, value);
}
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Head(const Bytes& bytes, size_t n)
{
    // n must not exceed the size, here and in Tail; neither checks it.
    return Bytes(bytes.begin(), bytes.begin() + n);
}
Bytes Tail(const Bytes& bytes, size_t n)
{
    return Bytes(bytes.begin() + n, bytes.end());
}

Bytes Record(uint8_t type, const Bytes& body, uint8_t major, uint8_t minor)
{
    return Cat({U8(type), U8(major), U8(minor), U16(static_cast<unsigned>(body.size())), body});
}

Bytes Message(uint8_t type, const Bytes& body)
{
    return Cat({U8(type), U24(static_cast<unsigned>(body.size())), body});
}

Bytes HandshakeRecord(const Bytes& messages)
{
    return Record(22, messages);
}

Bytes ClientHelloBody(const std::vector<unsigned>& suites, const Bytes& extensions)
{
    Bytes list;
    for (unsigned suite : suites) list = Cat({list, U16(suite)});
    // The suite list's length counts bytes, so two suites give 4. One compression method follows,
    // null.
    Bytes body = Cat({U16(0x0303), Filled(32, 0), U8(0), U16(static_cast<unsigned>(list.size())), list, U8(1), U8(0)});
    if (!extensions.empty()) body = Cat({body, U16(static_cast<unsigned>(extensions.size())), extensions});
    return body;
}

Bytes ServerHelloBody(unsigned suite, const Bytes& extensions)
{
    Bytes body = Cat({U16(0x0303), Filled(32, 0), U8(0), U16(suite), U8(0)});
    if (!extensions.empty()) body = Cat({body, U16(static_cast<unsigned>(extensions.size())), extensions});
    return body;
}

Bytes Extension(unsigned type, const Bytes& data)
{
    return Cat({U16(type), U16(static_cast<unsigned>(data.size())), data});
}

// First byte: bit 0 verbose. Then per step a control byte (bit 0 outbound,
// bit 1 new handshake), a 2-byte length and the bytes.
Bytes FuzzInput(bool verbose, const std::vector<FuzzStep>& steps)
{
    Bytes out = U8(verbose ? 1 : 0);
    for (const FuzzStep& step : steps) {
        size_t at = 0;
        // The body runs at least once, so an empty step still leaves its control byte and a zero
        // length.
        do {
            const size_t n = std::min<size_t>(0xFFFF, step.bytes.size() - at);
            // A step of 70000 bytes becomes pieces of 65535 and 4465. Only the first may carry the
            // new-handshake bit, or the streams would start afresh in mid-step.
            const unsigned control = (step.outbound ? 1 : 0) | (at == 0 && step.newHandshake ? 2 : 0);
            out = Cat({out, U8(control), U16(static_cast<unsigned>(n)),
                       Bytes(step.bytes.begin() + at, step.bytes.begin() + at + n)});
            at += n;
        } while (at < step.bytes.size());
    }
    return out;
}

}  // namespace ssltap_test
