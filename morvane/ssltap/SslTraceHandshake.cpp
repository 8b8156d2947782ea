/*
 * Turns the body of a handshake record into trace text and keeps what later records need.
 * SslTraceHandshake completes a message left waiting in the stream, then hands the rest of the
 * body to Messages, which prints type and length and lets Message choose the printer of the
 * fields; an unfinished tail goes back to the stream. The printers read through a cursor and give
 * up at the first field that does not fit. A stream's records must come in order, because waiting
 * bytes and the MAC length carry over from one to the next.
 */
#include "SslTraceHandshake.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "CipherSuiteName.h"
#include "SslTraceCursor.h"
#include "SslTraceExtensions.h"
#include "SslTraceHex.h"
#include "SslTraceNames.h"

namespace ssltap {

namespace {

enum HandshakeType : unsigned
{
    kHelloRequest = 0,
    kClientHello = 1,
    kServerHello = 2,
    kNewSessionTicket = 4,
    kCertificate = 11,
    kServerKeyExchange = 12,
    kCertificateRequest = 13,
    kServerHelloDone = 14,
    kCertificateVerify = 15,
    kClientKeyExchange = 16,
    kFinished = 20,
};

constexpr size_t kHeaderSize = 4;  // type and 3-byte length
constexpr size_t kRandomSize = 32;

// Contents passed through here reach the trace only when out.verbose is set; otherwise the reader
// sees at most a "{...}" placeholder.
void Verbose(const SslTraceOutput& out, const uint8_t* p, size_t n)
{
    if (out.verbose) SslTraceHex(out, p, n);
}

bool Version(const SslTraceOutput& out, SslTraceCursor& c, const char* field)
{
    uint32_t version = 0;
    if (!c.Number(out, field, 2, version)) return false;
    // The high byte is the major number: 0x0303 prints as {3, 3} = TLS 1.2. An unknown version is
    // printed too and does not stop the message.
    const unsigned major = version >> 8;
    const unsigned minor = version & 0xFF;
    out.Print("            %s = {%d, %d} = %s\n", field, major, minor, VersionName(major, minor));
    return true;
}

bool Random(const SslTraceOutput& out, SslTraceCursor& c)
{
    const uint8_t* random = nullptr;
    // The random has no length field, so a message with fewer than 32 bytes left ends here with
    // the cursor unmoved.
    if (!c.Bytes(out, "random", kRandomSize, random)) return false;
    out.Print("            random = {...}\n");
    Verbose(out, random, kRandomSize);
    return true;
}

bool SessionId(const SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t length = 0;
    if (!c.Number(out, "session ID length", 1, length)) return false;
    out.Print("            session ID = {\n");
    out.Print("                length = %d\n", static_cast<int>(length));
    // Field calls the printer for an empty or cut ID as well, and its result is returned only
    // after the closing brace, so the block stays balanced.
    const bool ok = c.Field(out, "session ID", length, [&out](const uint8_t* id, size_t n) {
        out.Print("                contents = {...}\n");
        Verbose(out, id, n);
    });
    out.Print("            }\n");
    return ok;
}

bool CipherSuites(const SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t length = 0;
    if (!c.Number(out, "cipher suites length", 2, length)) return false;
    out.Print("            cipher_suites[%d] = {\n", static_cast<int>(length / 2));
    // An odd length is reported but not fatal: the field is still skipped by its declared length,
    // so the compression methods are read from the right place.
    if (length % 2 != 0) out.Print("*error in protocol - csuitelength shouldn't be odd*\n");
    const bool ok = c.Field(out, "cipher suites", length, [&out](const uint8_t* suites, size_t n) {
        // A suite takes two bytes; with 5 bytes the loop prints those at 0 and 2 and leaves the
        // last byte out.
        for (size_t i = 0; i + 1 < n; i += 2) {
            const uint32_t suite = BigEndian(suites + i, 2);
            out.Print("                (0x%04x) %s\n", suite, CipherSuiteName(suite));
        }
    });
    out.Print("            }\n");
    return ok;
}

bool Compressions(const SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t count = 0;
    if (!c.Number(out, "compression methods length", 1, count)) return false;
    out.Print("            compression[%d] = {\n", static_cast<int>(count));
    const bool ok = c.Field(out, "compression methods", count, [&out](const uint8_t* methods, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out.Print("                (%02x) %s\n", methods[i], CompressionName(methods[i]));
    });
    out.Print("            }\n");
    return ok;
}

void ClientHello(const SslTraceOutput& out, SslRecordVersion record, const uint8_t* p, size_t n)
{
    // The choice rests on the version in the record's header, not on the client_version inside the
    // message, which has not been read yet.
    if (record.major != 3) {
        out.Print("         UNDEFINED VERSION %d.%d {...}\n", record.major, record.minor);
        Verbose(out, p, n);
        return;
    }
    out.Print("         ClientHelloV3 {\n");
    SslTraceCursor c(p, n);
    // The order is that of the fields on the wire, and the first one that fails ends the reading,
    // as the start of the next would be unknown. A hello that ends after the compression methods
    // is complete, hence the AtEnd test before the extensions.
    if (Version(out, c, "client_version") && Random(out, c) && SessionId(out, c) && CipherSuites(out, c) &&
        Compressions(out, c) && !c.AtEnd())
        SslTraceExtensions(out, c);
    out.Print("         }\n");
}

// Kept apart from ServerHello so that an early return here still gets the closing brace printed
// there.
bool ServerHelloFields(SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t suite = 0;
    uint32_t compression = 0;
    if (!Version(out, c, "server_version") || !Random(out, c) || !SessionId(out, c) ||
        !c.Number(out, "cipher_suite", 2, suite))
        return false;
    out.Print("            cipher_suite = (0x%04x) %s\n", suite, CipherSuiteName(suite));
    // Stored before the compression method is read, so a message cut after this point still sets
    // the suite. Messages needs it to tell whether a Finished can teach the MAC length.
    out.cipherSuite = static_cast<int>(suite);
    if (!c.Number(out, "compression method", 1, compression)) return false;
    out.Print("            compression method = (%02x) %s\n", compression, CompressionName(compression));
    return true;
}

void ServerHello(SslTraceOutput& out, const uint8_t* p, size_t n)
{
    out.Print("         ServerHello {\n");
    SslTraceCursor c(p, n);
    if (ServerHelloFields(out, c) && !c.AtEnd()) SslTraceExtensions(out, c);
    out.Print("         }\n");
}

// The moment `seconds` after the epoch, in UTC, as "%a, %d-%b-%Y %H:%M:%S
// GMT" with English names whatever the process's locale.
std::string HintText(uint32_t seconds)
{
    if (seconds == 0) return "unspecified";
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t when = static_cast<time_t>(seconds);
    struct tm t
    {};
    // gmtime_r fills the caller's own struct, so no static buffer is shared with other threads.
    if (gmtime_r(&when, &t) == nullptr) return "unspecified";
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, and the name tables start at Sunday and January
    // to match: 86400 gives "Fri, 02-Jan-1970 00:00:00 GMT".
    std::snprintf(text, sizeof text, "%s, %02d-%s-%04d %02d:%02d:%02d GMT", kDays[t.tm_wday % 7], t.tm_mday,
                  kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

void NewSessionTicket(const SslTraceOutput& out, const uint8_t* p, size_t n)
{
    SslTraceCursor c(p, n);
    uint32_t hint = 0;
    uint32_t length = 0;
    out.Print("         NewSessionTicket {\n");
    // The nesting follows the braces: a missing hint or length skips the inner block whole, and
    // the outer brace is still closed.
    if (c.Number(out, "ticket_lifetime_hint", 4, hint)) {
        out.Print("            ticket_lifetime_hint = %s\n", HintText(hint).c_str());
        if (c.Number(out, "ticket length", 2, length)) {
            out.Print("            ticket = {\n");
            out.Print("                length = %d\n", static_cast<int>(length));
            c.Field(out, "ticket", length, [&out](const uint8_t* ticket, size_t have) {
                out.Print("                contents = {...}\n");
                Verbose(out, ticket, have);
            });
            out.Print("            }\n");
        }
    }
    out.Print("         }\n");
}

void Certificates(const SslTraceOutput& out, const uint8_t* p, size_t n)
{
    SslTraceCursor c(p, n);
    uint32_t chainLength = 0;
    out.Print("         CertificateChain {\n");
    if (c.Number(out, "chainlength", 3, chainLength)) {
        out.Print("            chainlength = %d (0x%04x)\n", static_cast<int>(chainLength), chainLength);
        // Only the sizes are printed; the certificates themselves are stepped over with an empty
        // printer. An entry accounts for its 3-byte length as well, so a certificate of 1000 bytes
        // takes 1003 off the chain, and a cut one returns -1 to end the walk.
        c.Walk(out, "certificate chain", chainLength, [&out](SslTraceCursor& chain) -> long {
            uint32_t size = 0;
            if (!chain.Number(out, "certificate length", 3, size)) return -1;
            out.Print("            Certificate {\n");
            out.Print("               size = %d (0x%04x)\n", static_cast<int>(size), size);
            out.Print("            }\n");
            return chain.Field(out, "certificate", size, [](const uint8_t*, size_t) {}) ? 3 + static_cast<long>(size)
                                                                                        : -1;
        });
    }
    out.Print("         }\n");
}

bool CertificateTypes(const SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t count = 0;
    if (!c.Number(out, "certificate types length", 1, count)) return false;
    // Has no line feed, since the type bytes and the closing brace continue the same line from
    // inside the printer.
    out.Print("            certificate types[%d] = {", static_cast<int>(count));
    return c.Field(out, "certificate types", count, [&out](const uint8_t* types, size_t n) {
        for (size_t i = 0; i < n; ++i) out.Print(" %02x", types[i]);
        out.Print(" }\n");
    });
}

// TLS 1.2 puts the signature algorithms the server accepts between the
// certificate types and the authorities.
bool RequestSignatureAlgorithms(const SslTraceOutput& out, SslTraceCursor& c)
{
    // BigEndian checks no bounds, so the two bytes must be known to be there before they are
    // looked at.
    if (c.Left() < 2) {
        c.ReportShort(out, "signature_algorithms length", 2);
        return false;
    }
    // Read without moving the cursor, because SslTraceSignatureAlgorithms starts at the same two
    // bytes and reads the length again for itself.
    const size_t length = BigEndian(c.Here(), 2);
    out.Print("            signature_algorithms[%d] = {\n", static_cast<int>(length / 2));
    const bool ok = SslTraceSignatureAlgorithms(out, c.Here(), c.Left());
    // The call above worked on its own cursor, so this one has to be moved past the length and the
    // list; Skip stops at the end when the list is cut.
    c.Skip(2 + length);
    out.Print("            }\n");
    return ok;
}

bool Authorities(const SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t listLength = 0;
    if (!c.Number(out, "certificate_authorities length", 2, listLength)) return false;
    out.Print("            certificate_authorities[%d] = {\n", static_cast<int>(listLength));
    // An entry is a 2-byte length and a name, and a name of 60 bytes takes 62 off the list. The
    // names are not decoded; a "..." line stands for each one reached.
    const bool ok = c.Walk(out, "certificate_authorities", listLength, [&out](SslTraceCursor& list) -> long {
        uint32_t length = 0;
        if (!list.Number(out, "distinguished name length", 2, length)) return -1;
        out.Print("   %s\n", "...");
        return list.Field(out, "distinguished name", length, [](const uint8_t*, size_t) {})
                   ? 2 + static_cast<long>(length)
                   : -1;
    });
    out.Print("            }\n");
    return ok;
}

void CertificateRequest(const SslTraceOutput& out, SslRecordVersion record, const uint8_t* p, size_t n)
{
    SslTraceCursor c(p, n);
    out.Print("         CertificateRequest {\n");
    // Taken from the record's version: {3, 3} expects the signature algorithms, {3, 2} does not. A
    // wrong choice would read one list's length as the other's.
    const bool tls12 = record.major == 3 && record.minor >= 3;
    if (CertificateTypes(out, c) && (!tls12 || RequestSignatureAlgorithms(out, c)) && !c.AtEnd()) Authorities(out, c);
    out.Print("         }\n");
}

void Message(SslTraceOutput& out, SslRecordVersion record, unsigned type, const uint8_t* p, size_t n)
{
    switch (type) {
        case kClientHello:
            ClientHello(out, record, p, n);
            break;
        case kServerHello:
            ServerHello(out, p, n);
            break;
        case kNewSessionTicket:
            NewSessionTicket(out, p, n);
            break;
        case kCertificate:
            Certificates(out, p, n);
            break;
        case kCertificateRequest:
            CertificateRequest(out, record, p, n);
            break;
        // These two have no field printer, so without verbose output only the type and length
        // lines from Messages show.
        case kServerKeyExchange:
        case kCertificateVerify:
            Verbose(out, p, n);
            break;
        // The contents are left out even in verbose output.
        case kClientKeyExchange:
            out.Print("         ClientKeyExchange {\n");
            out.Print("            message = {...}\n");
            out.Print("         }\n");
            break;
        case kFinished:
            out.Print("         Finished {\n");
            out.Print("            verify_data = {...}\n");
            Verbose(out, p, n);
            out.Print("         }\n");
            break;
        // Both are fully described by the type and length lines already printed.
        case kHelloRequest:
        case kServerHelloDone:
            break;
        default:
            out.Print("         UNKNOWN MESSAGE TYPE %d [%d] {\n", type, static_cast<int>(n));
            Verbose(out, p, n);
            out.Print("         }\n");
            break;
    }
}

// Prints the complete messages at the start of the n bytes and returns the
// bytes they took. `after` counts the record's bytes behind these n: a
// Finished that teaches the MAC length takes those and the rest of the n
// (the MAC), and `tookRest` says so.
size_t Messages(SslTraceStream& s, SslTraceOutput& out, SslRecordVersion record, const uint8_t* p, size_t n,
                size_t after, bool& tookRest)
{
    size_t pos = 0;
    // Fewer than four bytes cannot hold a header, so they are left for the caller to keep.
    while (n - pos >= kHeaderSize) {
        const uint8_t* header = p + pos;
        const unsigned type = header[0];
        const size_t length = BigEndian(header + 1, 3);
        // The loop condition guarantees that the subtraction does not go below zero. A message
        // that is not all here is left unprinted, header included, so that it appears once when
        // complete.
        if (length > n - pos - kHeaderSize) break;
        Verbose(out, header, kHeaderSize);
        out.Print("      type = %d (%s)\n", type, HandshakeTypeName(type));
        out.Print("      length = %d (0x%06x)\n", static_cast<int>(length), static_cast<unsigned>(length));
        Message(out, record, type, header + kHeaderSize, length);
        pos += kHeaderSize + length;
        // What follows the first Finished under a suite is taken as its MAC: in a 36-byte body, a
        // Finished of 4 + 12 bytes leaves 20. For a message completed from the stream, n - pos is
        // 0 and `after` supplies the count.
        if (type == kFinished && out.cipherSuite != 0 && s.macLength == 0) {
            s.macLength = (n - pos) + after;
            tookRest = true;
            // Returning n claims the MAC bytes too; otherwise the caller would store them as the
            // start of another message.
            return n;
        }
    }
    return pos;
}

// Bytes the waiting message still lacks: the rest of its header, then the
// rest of the length the header declares.
size_t Missing(const std::vector<uint8_t>& message)
{
    if (message.size() < kHeaderSize) return kHeaderSize - message.size();
    // Cannot go below zero for a message filled by Complete, which adds no more than is lacking.
    // With 10 bytes held and a declared length of 16, 10 are missing.
    return kHeaderSize + BigEndian(message.data() + 1, 3) - message.size();
}

// Moves bytes from the record body to the waiting message, never more than
// it lacks; returns how many it took.
size_t Complete(SslTraceStream& s, const SslTraceOutput& out, const uint8_t* body, size_t n)
{
    size_t used = 0;
    try {
        // What is lacking is worked out again after every insert, because the length is known only
        // once the header is whole: with 2 bytes held the first pass takes 2, and the next takes
        // what the header then declares.
        for (size_t need = Missing(s.message); need > 0 && used < n; need = Missing(s.message)) {
            const size_t take = need < n - used ? need : n - used;
            s.message.insert(s.message.end(), body + used, body + used + take);
            used += take;
        }
    } catch (const std::bad_alloc&) {
        SSLTAP_CHECK(out, false, "newBuf");
        // Out of memory, the partial message is dropped and the whole body counts as taken, so
        // that the caller does not parse the remainder from the middle of a message.
        s.message.clear();
        return n;
    }
    return used;
}

}  // namespace

void SslTraceHandshake(SslTraceStream& s, SslTraceOutput& out, SslRecordVersion version, const uint8_t* body, size_t n)
{
    out.Print("   handshake {\n");
    size_t used = 0;
    bool tookRest = false;
    if (!s.message.empty()) {
        used = Complete(s, out, body, n);
        if (Missing(s.message) == 0) {
            std::vector<uint8_t> whole;
            // The swap empties the stream's message before printing, which lets the code below
            // treat the rest of the body as new messages.
            whole.swap(s.message);
            Messages(s, out, version, whole.data(), whole.size(), n - used, tookRest);
            // The MAC lies in the body behind the completed message, so nothing of this record is
            // left to parse.
            if (tookRest) used = n;
        }
    }
    // If a message still waits, Complete has used up the body, and parsing here would start in its
    // middle.
    if (s.message.empty() && used < n) {
        const size_t took = Messages(s, out, version, body + used, n - used, 0, tookRest);
        // Keeps the unfinished tail for the stream's next handshake record; when all was taken the
        // range is empty and so is the message.
        s.message.assign(body + used + took, body + n);
    }
    if (!s.message.empty()) out.Print("     [incomplete handshake message]\n");
    out.Print("   }\n");
}

}  // namespace ssltap
