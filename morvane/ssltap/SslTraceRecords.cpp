/*
 * Gathers the bytes of successive reads or writes into records and prints those that are complete.
 * SslTraceRecords appends the new bytes to the direction's stream, takes a 5-byte header and then
 * the body, and hands both to Body, which picks a decoder by record type. What one record teaches,
 * such as the MAC's length or the start of encryption, stays in the stream and shapes how later
 * records are shown.
 */
#include "SslTraceRecords.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "SslTraceHandshake.h"
#include "SslTraceHex.h"
#include "SslTraceNames.h"
#include "SslTracePartial.h"

namespace ssltap {

namespace {

enum RecordType : unsigned
{
    kChangeCipherSpec = 20,
    kAlert = 21,
    kHandshake = 22,
};

constexpr size_t kRecordHeaderSize = 5;

// ctime's text of the current local time without its line feed.
void Now(char (&text)[32])
{
    const time_t now = time(nullptr);
    // A clock that cannot be read leaves the brackets in the record's first line empty.
    if (now == static_cast<time_t>(-1) || ctime_r(&now, text) == nullptr) {
        text[0] = '\0';
        return;
    }
    text[strcspn(text, "\n")] = '\0';
}

void Alert(const SslTraceOutput& out, const uint8_t* body, size_t n)
{
    if (n < 2) {
        out.Print("*error in protocol - alert needs 2 bytes, %u in the record*\n", static_cast<unsigned>(n));
    } else {
        out.Print("%s", AlertLevelText(body[0]).c_str());
        out.Print("%s", AlertDescriptionText(body[1]).c_str());
    }
    if (out.verbose) SslTraceHex(out, body, n);
}

// The record's body (and MAC) after its header lines.
void Body(SslTraceStream& s, SslTraceOutput& out, const uint8_t* header, const std::vector<uint8_t>& record)
{
    if (s.encrypted) {
        out.Print("            < encrypted >\n");
        return;
    }
    // A record shorter than the MAC is shown whole.
    const size_t macBefore = s.macLength <= record.size() ? s.macLength : 0;
    // The decoders get the body without its MAC: 36 bytes with a 20-byte MAC leave 16 to decode.
    const size_t n = record.size() - macBefore;
    switch (header[0]) {
        case kChangeCipherSpec:
            if (out.verbose) SslTraceHex(out, record.data(), n);
            // From the next record on, this direction shows only as encrypted; a null cipher suite
            // hides nothing, so decoding goes on.
            if (!IsNullCipherSuite(out.cipherSuite)) s.encrypted = true;
            break;
        case kAlert:
            Alert(out, record.data(), n);
            break;
        case kHandshake:
            SslTraceHandshake(s, out, SslRecordVersion{header[1], header[2]}, record.data(), n);
            break;
        default:
            SslTraceHex(out, record.data(), n);
            break;
    }
    // A Finished in this record may just have taught the MAC's length.
    const size_t mac = s.macLength <= record.size() ? s.macLength : 0;
    if (mac == 0) return;
    out.Print("      MAC = {...}\n");
    if (out.verbose) SslTraceHex(out, record.data() + record.size() - mac, mac);
}

}  // namespace

void SslTraceRecords(SslTraceStream& s, SslTraceOutput& out, const uint8_t* data, size_t n, SslTraceDirection direction)
{
    out.Print(direction == SslTraceDirection::Outbound ? "--> [\n" : "<-- [\n");
    if (out.verbose) SslTraceHex(out, data, n);
    if (n == 0) return;
    // Tested only on an empty stream: with bytes pending, data[0] may lie inside a record, where
    // such a value is ordinary. The record types named above are all below 32.
    if (s.Pending() == 0 && data[0] >= 32 && data[0] <= 127) return;
    s.Append(data, n);
    while (s.Pending() > 0) {
        if (s.Pending() < kRecordHeaderSize) {
            SslTracePartial(out, n, s.Pending(), kRecordHeaderSize);
            return;
        }
        uint8_t header[kRecordHeaderSize];
        if (!s.Read(out, header, sizeof header)) return;
        // The length is big-endian: bytes 1 and 44 give 300.
        const size_t length = (static_cast<size_t>(header[3]) << 8) | header[4];
        SslTracePartial(out, n, s.Pending(), length);
        if (s.Pending() < length) {
            // Without its header back in front, the next call would read body bytes as a header.
            s.PutBack(header, sizeof header);
            return;
        }
        std::vector<uint8_t> record(length);
        if (!s.Read(out, record.data(), length)) return;
        char when[32];
        Now(when);
        out.Print("SSLRecord { [%s]\n", when);
        if (out.verbose) SslTraceHex(out, header, sizeof header);
        out.Print("   type    = %d (%s)\n", header[0], RecordTypeName(header[0]));
        out.Print("   version = { %d,%d }\n", header[1], header[2]);
        out.Print("   length  = %d (0x%x)\n", static_cast<int>(length), static_cast<unsigned>(length));
        Body(s, out, header, record);
        out.Print("}\n");
    }
}

}  // namespace ssltap
