// The TLS trace decoder on canned records: record framing across reads,
// handshake messages across records, the cipher state, the name tables, the
// hex dump, and malformed lengths that must print what fits and go on.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "CipherSuiteName.h"
#include "SslTraceHex.h"
#include "SslTraceNames.h"
#include "SslTraceOutput.h"
#include "SslTraceRecords.h"
#include "SslTraceStream.h"
#include "test_paths.h"
#include "TlsBytes.h"

using namespace ssltap;
using namespace ssltap_test;

namespace {

using Lines = std::vector<std::string>;

// Both directions of one connection with the text they print, as the parser
// holds them; the record's time stamp is blanked for comparison.
class Decoder
{
public:
    // The lambdas capture nothing and reach this object through `arg`, so everything printed or
    // asserted during a run lands in m_text and m_failedChecks. With `verbose` left false, the
    // tests see the trace without its verbose additions.
    explicit Decoder(bool verbose = false)
    {
        m_out.print = [](void* arg, const char* piece) { static_cast<Decoder*>(arg)->m_text += piece; };
        // A failed internal check is stored instead of stopping the run, so a test can show the
        // whole trace first and then require this list to be empty.
        m_out.assertion = [](void* arg, const char* expression, const char*, int) {
            static_cast<Decoder*>(arg)->m_failedChecks.push_back(expression);
        };
        // The decoder's own address is stored here. A copied or moved Decoder would go on writing
        // into the object it came from, so the tests keep each one as a local and never pass it by
        // value.
        m_out.arg = this;
        m_out.verbose = verbose;
    }

    // Plays one step: an optional reset, then an optional piece of input for one direction. The
    // piece need not hold a whole record, because an unfinished one waits in that direction's
    // stream for the next call.
    void Run(const FuzzStep& step)
    {
        // A new handshake empties both directions, whichever one the step names, since either may
        // hold half a record or half a handshake message from the connection before.
        if (step.newHandshake) {
            m_inbound.Reset();
            m_outbound.Reset();
            // The suite is kept in the output, not in the streams, so resetting the streams does
            // not clear it. Left alone, the old connection's suite would carry over into the new
            // one.
            m_out.cipherSuite = 0;
            // A step that only resets ends here. One that also has bytes goes on to decode them
            // against the emptied streams.
            if (step.bytes.empty()) return;
        }
        // Stream and direction must be chosen together: the stream holds that side's unfinished
        // input, and the direction selects the arrow, "<-- [" for inbound and "--> [" for
        // outbound.
        SslTraceRecords(step.outbound ? m_outbound : m_inbound, m_out, step.bytes.data(), step.bytes.size(),
                        step.outbound ? SslTraceDirection::Outbound : SslTraceDirection::Inbound);
    }

    // Splits the text gathered so far by all runs, not just the last one. A closing newline adds
    // no empty line at the end, while empty lines in between are kept.
    Lines TextLines() const
    {
        // Only a line that is the record opening from start to end is blanked, so a time stamp
        // can't make an exact comparison fail. It is static because compiling a regex for each
        // call is slow.
        static const std::regex stamp(R"(^SSLRecord \{ \[.*\]$)");
        Lines lines;
        size_t start = 0;
        while (start < m_text.size()) {
            size_t end = m_text.find('\n', start);
            // Text that stops without a newline still gives a last line; `start` then moves past
            // the end and the loop finishes.
            if (end == std::string::npos) end = m_text.size();
            std::string line = m_text.substr(start, end - start);
            lines.push_back(std::regex_match(line, stamp) ? "SSLRecord { [time]" : line);
            start = end + 1;
        }
        return lines;
    }

    // Expressions of the checks that failed, in the order they were reported.
    const Lines& FailedChecks() const { return m_failedChecks; }

private:
    // Shared by both directions, because the suite named in the inbound ServerHello applies to the
    // outbound records too. Whether a side is already encrypted is separate: in the AES case below
    // an inbound change_cipher_spec leaves the outbound alert readable.
    SslTraceOutput m_out;
    SslTraceStream m_inbound;
    SslTraceStream m_outbound;
    // One text for both directions, which keeps their lines in the order the steps ran.
    std::string m_text;
    Lines m_failedChecks;
};

// FuzzStep takes the direction first (true for outbound), then the new-handshake flag, then the
// bytes.
FuzzStep In(Bytes bytes)
{
    return FuzzStep{false, false, std::move(bytes)};
}
FuzzStep Out(Bytes bytes)
{
    return FuzzStep{true, false, std::move(bytes)};
}
// Has no bytes, so Decoder::Run resets and returns; the outbound flag has no effect here.
FuzzStep NewHandshake()
{
    return FuzzStep{true, true, {}};
}

// Whether `expected` occurs in `lines` in order, other lines between allowed.
bool InOrder(const Lines& lines, const Lines& expected)
{
    // Each line satisfies at most one expected entry, so two "}" entries need two separate "}"
    // lines. Taking the earliest match is enough, as it leaves the most lines for the entries that
    // follow. An empty `expected` matches anything.
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next]) ++next;
    return next == expected.size();
}

// Used for failure messages, to show the whole trace next to the failed comparison.
std::string Joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Seven bytes on the wire: a 5-byte record header and a 2-byte body. The lines below leave out the
// arrow and the byte count, which depend on the read that carried the record.
const Bytes kCloseNotify = Record(21, {1, 0});
const Lines kCloseNotifyLines = {"SSLRecord { [time]",   "   type    = 21 (alert)",  "   version = { 3,3 }",
                                 "   length  = 2 (0x2)", "   warning: close_notify", "}"};

// Lets a case put the shared close_notify lines between its own.
Lines Concat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A certificate message: one 10-byte certificate in a 13-byte chain.
const Bytes kCertificate = Message(11, Cat({U24(13), U24(10), Filled(10, 0x30)}));
// A Finished message and 20 bytes of MAC.
const Bytes kFinished = Message(20, Filled(12, 0xF1));
// 20 bytes is the length of a SHA-1 digest, which fits the NULL/SHA suite these cases negotiate.
const Bytes kMac = Filled(20, 0xAC);
// The hex line of "hello": five bytes, the rest of the line padded.
const std::string kHelloHex = "   0: 68 65 6c 6c  6f" + std::string(36, ' ') + " | hello";

// One conversation and the trace it must print. The steps also serve as fuzz seeds, so a case
// added here reaches the corpus once the seeds are written again.
struct CannedCase
{
    // Becomes part of the test's name and of a seed's file name, so it must be unique and made of
    // letters and digits.
    const char* name;
    std::vector<FuzzStep> steps;
    Lines expected;
    bool exact;  // expected is the whole text, else lines that occur in order
};

// googletest finds this by argument-dependent lookup and prints the name; without it a failure
// would dump the raw contents of the case.
void PrintTo(const CannedCase& c, std::ostream* os)
{
    *os << c.name;
}

// 314 bytes with its header. The first case cuts it after 3 and after 103 bytes: the first cut
// falls inside the header, the second inside the body, and 211 bytes remain for the last read.
const Bytes kBigRecord = Record(23, Filled(309, 0));

// The constants used here must be defined above, as globals of one source file are initialised in
// order. In "(17 bytes of 12)" the first number counts the header and the second is the body
// length: 5 + 12 bytes arrive. The certificate message is 4 + 16 bytes, so 12 go in the first
// record and 8 in the second, and its type and length appear only once it is whole. With the null
// suite, Finished takes 16 bytes and its MAC 20, which gives the length 36.
const std::vector<CannedCase> kCannedCases = {
    {"RecordSplitOverReads",
     {In(Head(kBigRecord, 3)), In(Bytes(kBigRecord.begin() + 3, kBigRecord.begin() + 103)), In(Tail(kBigRecord, 103))},
     {"<-- [", "(3 bytes of 5)", "<-- [", "(100 bytes of 309)", "<-- [", "(211 bytes, making 309 of 309)",
      "SSLRecord { [time]", "   type    = 23 (application_data)", "   version = { 3,3 }", "   length  = 309 (0x135)",
      "   0: 00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  | ................", "}"},
     false},
    {"TwoRecordsInOneRead",
     {In(Cat({kCloseNotify, kCloseNotify}))},
     Concat(
         {{"<-- [", "(14 bytes of 2, with 7 left over)"}, kCloseNotifyLines, {"(14 bytes of 2)"}, kCloseNotifyLines}),
     true},
    {"HandshakeMessageSplitOverRecords",
     {In(HandshakeRecord(Head(kCertificate, 12))), In(HandshakeRecord(Tail(kCertificate, 12)))},
     {"<-- [",
      "(17 bytes of 12)",
      "SSLRecord { [time]",
      "   type    = 22 (handshake)",
      "   version = { 3,3 }",
      "   length  = 12 (0xc)",
      "   handshake {",
      "     [incomplete handshake message]",
      "   }",
      "}",
      "<-- [",
      "(13 bytes of 8)",
      "SSLRecord { [time]",
      "   type    = 22 (handshake)",
      "   version = { 3,3 }",
      "   length  = 8 (0x8)",
      "   handshake {",
      "      type = 11 (certificate)",
      "      length = 16 (0x000010)",
      "         CertificateChain {",
      "            chainlength = 13 (0x000d)",
      "            Certificate {",
      "               size = 10 (0x000a)",
      "            }",
      "         }",
      "   }",
      "}"},
     true},
    {"PlainHttpIsNotDecoded", {Out(Text("GET / HTTP/1.1\r\nHost: x\r\n\r\n"))}, {"--> ["}, true},
    {"AesChangeCipherSpecHidesLaterRecordsOfItsDirection",
     {In(HandshakeRecord(Message(2, ServerHelloBody(0x002F)))), In(Record(20, {1})),
      In(HandshakeRecord(Filled(16, 0x42))), Out(kCloseNotify)},
     Concat({{"            cipher_suite = (0x002f) TLS/RSA/AES128-CBC/SHA", "   type    = 20 (change_cipher_spec)",
              "   type    = 22 (handshake)", "   length  = 16 (0x10)", "            < encrypted >", "}", "--> ["},
             kCloseNotifyLines}),
     false},
    {"NullSuiteStaysReadableWithItsMac",
     {In(HandshakeRecord(Message(2, ServerHelloBody(0x0002)))), In(Record(20, {1})),
      In(HandshakeRecord(Cat({kFinished, kMac}))), In(Record(23, Cat({Text("hello"), kMac})))},
     {"            cipher_suite = (0x0002) SSL3/RSA/NULL/SHA", "   type    = 20 (change_cipher_spec)",
      "   length  = 36 (0x24)", "      type = 20 (finished)", "      length = 12 (0x00000c)", "         Finished {",
      "            verify_data = {...}", "         }", "   }", "      MAC = {...}", "}",
      "   type    = 23 (application_data)", "   length  = 25 (0x19)", kHelloHex, "      MAC = {...}", "}"},
     false},
    {"Alert",
     {In(Record(21, {2, 40}))},
     {"<-- [", "(7 bytes of 2)", "SSLRecord { [time]", "   type    = 21 (alert)", "   version = { 3,3 }",
      "   length  = 2 (0x2)", "   fatal: handshake_failure", "}"},
     true},
    {"OddCipherSuiteLength",
     {Out(Record(
         22, Message(1, Cat({U16(0x0303), Filled(32, 0), U8(0), U16(5), {0x00, 0x2F, 0x00, 0x35, 0x00}, U8(1), U8(0)})),
         3, 1))},
     {"         ClientHelloV3 {", "            client_version = {3, 3} = TLS 1.2", "            random = {...}",
      "            session ID = {", "                length = 0", "                contents = {...}", "            }",
      "            cipher_suites[2] = {", "*error in protocol - csuitelength shouldn't be odd*",
      "                (0x002f) TLS/RSA/AES128-CBC/SHA", "                (0x0035) TLS/RSA/AES256-CBC/SHA",
      "            }", "            compression[1] = {", "                (00) NULL", "            }", "         }"},
     false},
    {"UnknownRecordType",
     {In(Record(24, {1, 2, 3}))},
     {"<-- [", "(8 bytes of 3)", "SSLRecord { [time]", "   type    = 24 (unknown)", "   version = { 3,3 }",
      "   length  = 3 (0x3)", "   0: 01 02 03" + std::string(43, ' ') + " | ...", "}"},
     true},
    {"NewClientHandshakeStartsAfresh",
     {Out(HandshakeRecord(Cat({U8(1), U24(0xFFFFFF), Filled(4, 0)}))), Out(Head(kCloseNotify, 3)), NewHandshake(),
      Out(Record(22, Message(1, ClientHelloBody({0x002F})), 3, 1))},
     {"     [incomplete handshake message]", "(3 bytes of 5)", "--> [", "         ClientHelloV3 {",
      "                (0x002f) TLS/RSA/AES128-CBC/SHA", "         }", "   }", "}"},
     false},
};

// Holds no state of its own; the parameter brings everything a test needs.
class CannedRecords : public ::testing::TestWithParam<CannedCase>
{};

TEST_P(CannedRecords, PrintTheExpectedTrace)
{
    // A new decoder for each case, so no half record or cipher state passes from one to the next.
    Decoder decoder;
    for (const FuzzStep& step : GetParam().steps) decoder.Run(step);
    const Lines lines = decoder.TextLines();
    // Exact cases also catch extra lines. The others name only the lines that matter and would not
    // notice an addition.
    if (GetParam().exact)
        EXPECT_EQ(GetParam().expected, lines) << Joined(lines);
    else
        EXPECT_TRUE(InOrder(lines, GetParam().expected)) << Joined(lines);
    // Checked separately because the text can be right even though an internal check failed on the
    // way.
    EXPECT_TRUE(decoder.FailedChecks().empty()) << Joined(decoder.FailedChecks());
}

INSTANTIATE_TEST_SUITE_P(SslTrace, CannedRecords, ::testing::ValuesIn(kCannedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One inner length past its message: the trace prints what fits and the
// error, and the record after it is decoded as usual.
struct MalformedCase
{
    const char* name;
    // This changes how a certificate request (message 13) is read: with 1 the length after the
    // certificate types belongs to certificate_authorities, with 3 to signature_algorithms. The
    // expected error depends on it.
    uint8_t minor;  // of the record version
    // The whole handshake message. Its own header length is true; only a length inside the body is
    // too large.
    Bytes message;
    // The complete line as printed, with the bytes claimed and the bytes left.
    std::string error;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixed start of a hello: a 2-byte version and 32 bytes of random.
const Bytes kHelloStart = Cat({U16(0x0303), Filled(32, 0)});
// Adds an empty session ID, one cipher suite and one compression method, so that whatever follows
// is read as extensions.
const Bytes kHelloLists = Cat({kHelloStart, U8(0), U16(2), U16(0x002F), U8(1), U8(0)});

// "Left" counts from just after the bad length to the end of the message. In CertificateChain 100
// bytes are claimed and 3 + 3 remain. For the cases about a single item the outer length is right,
// so that the inner one is reached: OneCertificate has a chain of 10, which is 3 + 7, and a
// certificate claiming 50 with 7 left. OneExtension and OneAuthority are built the same way.
const std::vector<MalformedCase> kMalformedCases = {
    {"SessionId", 1, Message(1, Cat({kHelloStart, U8(40), Filled(10, 7)})),
     "*error in protocol - session ID needs 40 bytes, 10 left in the message*"},
    {"CipherSuites", 1, Message(1, Cat({kHelloStart, U8(0), U16(100), Filled(6, 0x2F)})),
     "*error in protocol - cipher suites needs 100 bytes, 6 left in the message*"},
    {"CompressionMethods", 1, Message(1, Cat({kHelloStart, U8(0), U16(2), U16(0x002F), U8(9), Filled(2, 0)})),
     "*error in protocol - compression methods needs 9 bytes, 2 left in the message*"},
    {"ExtensionList", 1, Message(1, Cat({kHelloLists, U16(50), Extension(0, {})})),
     "*error in protocol - extensions needs 50 bytes, 4 left in the message*"},
    {"OneExtension", 1, Message(2, Cat({ServerHelloBody(0x002F), U16(8), U16(0x1234), U16(30), Filled(4, 9)})),
     "*error in protocol - extension needs 30 bytes, 4 left in the message*"},
    {"CertificateChain", 3, Message(11, Cat({U24(100), U24(3), Filled(3, 0x30)})),
     "*error in protocol - certificate chain needs 100 bytes, 6 left in the message*"},
    {"OneCertificate", 3, Message(11, Cat({U24(10), U24(50), Filled(7, 0x30)})),
     "*error in protocol - certificate needs 50 bytes, 7 left in the message*"},
    {"AuthorityList", 1, Message(13, Cat({U8(1), U8(1), U16(40), U16(3), Filled(3, 0x30)})),
     "*error in protocol - certificate_authorities needs 40 bytes, 5 left in the message*"},
    {"OneAuthority", 1, Message(13, Cat({U8(1), U8(1), U16(10), U16(30), Filled(8, 0x30)})),
     "*error in protocol - distinguished name needs 30 bytes, 8 left in the message*"},
    {"Tls12SignatureAlgorithms", 3, Message(13, Cat({U8(1), U8(1), U16(12), U16(0x0401)})),
     "*error in protocol - signature_algorithms needs 12 bytes, 2 left in the message*"},
    {"Ticket", 3, Message(4, Cat({U32(7200), U16(64), Filled(16, 0x70)})),
     "*error in protocol - ticket needs 64 bytes, 16 left in the message*"},
};

class MalformedLengths : public ::testing::TestWithParam<MalformedCase>
{};

// Covers both halves of recovery: the error is printed with the open braces closed after it, and
// the stream stands exactly at the start of the next record.
TEST_P(MalformedLengths, PrintWhatFitsThenDecodeTheNextRecord)
{
    Decoder decoder;
    // The bad message with its bytes behind it, then the next record, in one
    // read: nothing past the message may be read as part of it.
    decoder.Run(In(Cat({Record(22, GetParam().message, 3, GetParam().minor), kCloseNotify})));
    const Lines lines = decoder.TextLines();
    // After the error come the brace of the handshake and the brace of the record; only then may
    // the close_notify lines begin.
    EXPECT_TRUE(InOrder(lines, Concat({{GetParam().error, "   }", "}"}, kCloseNotifyLines}))) << Joined(lines);
    // A bad length from the peer is ordinary input and must show up as trace text, not as a failed
    // check.
    EXPECT_TRUE(decoder.FailedChecks().empty()) << Joined(decoder.FailedChecks());
}

INSTANTIATE_TEST_SUITE_P(SslTrace, MalformedLengths, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Refreshes the fuzz target's seeds from the cases above; run by hand
// (--gtest_also_run_disabled_tests) when cases are added.
TEST(SslTraceSeeds, DISABLED_Write)
{
    // Opens the file in binary mode so that no byte is translated as a line ending, and replaces a
    // seed of the same name. The stream is a temporary, so the file is closed when the statement
    // ends.
    auto write = [](const std::string& name, const std::vector<FuzzStep>& steps) {
        const Bytes input = FuzzInput(false, steps);
        std::ofstream(std::string(QOR_SSLTAP_CORPUS) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    };
    // The two prefixes keep seeds from the two tables apart even if their cases share a name.
    for (const CannedCase& c : kCannedCases) write(std::string("canned-") + c.name, c.steps);
    for (const MalformedCase& c : kMalformedCases)
        write(std::string("malformed-") + c.name, {In(Cat({Record(22, c.message, 3, c.minor), kCloseNotify}))});
}

// With a null suite the content stays readable but each protected record may end in a MAC, so the
// decoder has to tell message bytes from MAC bytes when a message spans records.
TEST(SslTraceMac, FinishedAcrossRecordsTakesTheMacFromItsLastRecordOnly)
{
    Decoder decoder;
    // The order counts: the ServerHello chooses the null suite, and the change_cipher_spec after
    // it makes the following inbound records carry a MAC.
    decoder.Run(In(HandshakeRecord(Message(2, ServerHelloBody(0x0002)))));
    decoder.Run(In(Record(20, {1})));
    // The message's 16 bytes come in two records; the second ends in the MAC.
    decoder.Run(In(HandshakeRecord(Head(kFinished, 10))));
    // The last 6 bytes of the message and 20 of MAC make 26, the 0x1a expected below. Application
    // data follows to show that the MAC is taken off again in the next record: 5 + 20 = 25.
    decoder.Run(In(HandshakeRecord(Cat({Tail(kFinished, 10), kMac}))));
    decoder.Run(In(Record(23, Cat({Text("hello"), kMac}))));
    // A record shorter than the MAC is shown whole.
    decoder.Run(In(Record(23, Text("0123456789"))));
    const Lines lines = decoder.TextLines();
    EXPECT_TRUE(InOrder(
        lines, {"     [incomplete handshake message]", "   length  = 26 (0x1a)", "      type = 20 (finished)",
                "      MAC = {...}", "   length  = 25 (0x19)", kHelloHex, "      MAC = {...}", "   length  = 10 (0xa)",
                "   0: 30 31 32 33  34 35 36 37  38 39" + std::string(20, ' ') + " | 0123456789", "}"}))
        << Joined(lines);
    // InOrder allows extra lines, so it can't show that the short record has no MAC line. The last
    // two lines are therefore checked directly.
    EXPECT_EQ("}", lines.back());
    EXPECT_NE("      MAC = {...}", lines[lines.size() - 2]) << Joined(lines);
}

// The unknown message is 12 bytes, cut after 6. The second record brings its other 6, a whole
// 4-byte server_hello_done and the first 5 bytes of the certificate message; the third brings the
// remaining 15. One record thus ends a message, holds one and begins another.
TEST(SslTraceHandshakeBuffer, MessageCompletedMidRecordLeavesTheRestToTheNextMessages)
{
    Decoder decoder;
    const Bytes unknown = Message(99, Filled(8, 0x55));
    decoder.Run(In(HandshakeRecord(Head(unknown, 6))));
    decoder.Run(In(HandshakeRecord(Cat({Tail(unknown, 6), Message(14, {}), Head(kCertificate, 5)}))));
    decoder.Run(In(HandshakeRecord(Tail(kCertificate, 5))));
    const Lines lines = decoder.TextLines();
    EXPECT_TRUE(InOrder(
        lines,
        {"     [incomplete handshake message]", "      type = 99 (unknown)", "         UNKNOWN MESSAGE TYPE 99 [8] {",
         "         }", "      type = 14 (server_hello_done)", "      length = 0 (0x000000)",
         "     [incomplete handshake message]", "      type = 11 (certificate)", "               size = 10 (0x000a)"}))
        << Joined(lines);
    EXPECT_TRUE(decoder.FailedChecks().empty());
}

// Offsets are in hex, so the second line starts at 10, after 16 bytes. The hex column is 51
// characters wide up to the space before the bar: four bytes take 11, which leaves 40 of padding.
// In the text column 0x00 and 0x80 become dots, while 0x7F and the space are printed as they are.
TEST(SslTraceHex, FullLineAndPaddedLastLine)
{
    std::string text;
    SslTraceOutput out;
    // Here `arg` is the string itself, so the dump is tested without a Decoder.
    out.print = [](void* arg, const char* piece) { *static_cast<std::string*>(arg) += piece; };
    out.arg = &text;
    const Bytes bytes = Cat({Text("ABCDEFGHIJKLMNOP"), {0x00, 0x7F, 0x80, 0x20}});
    SslTraceHex(out, bytes.data(), bytes.size());
    EXPECT_EQ(
        "   0: 41 42 43 44  45 46 47 48  49 4a 4b 4c  4d 4e 4f 50  | ABCDEFGHIJKLMNOP\n"
        "  10: 00 7f 80 20" +
            std::string(40, ' ') + " | .\x7f. \n",
        text);
}

// Text that is too long is cut, not split: 5000 characters give a single piece of 1023, and the
// rest is dropped. A caller with more to print has to do it in several calls.
TEST(SslTraceOutput, PiecesAreBoundedTo1023Characters)
{
    std::vector<size_t> lengths;
    SslTraceOutput out;
    out.print = [](void* arg, const char* piece) { static_cast<std::vector<size_t>*>(arg)->push_back(strlen(piece)); };
    out.arg = &lengths;
    out.Print("%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(std::vector<size_t>{1023}, lengths);
}

// The count has to be changed along with the table. Comparing every pair shows that no number
// occurs twice, which would leave one of the two names out of reach of a lookup by number.
TEST(SslTraceNames, CipherSuiteTable)
{
    size_t count = 0;
    const CipherSuiteEntry* table = CipherSuiteTable(count);
    EXPECT_EQ(165u, count);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j) EXPECT_NE(table[i].number, table[j].number) << table[i].name;
    const std::vector<std::pair<uint32_t, std::string>> samples = {
        {0x0001, "SSL3/RSA/NULL/MD5"},
        {0x0004, "SSL3/RSA/RC4-128/MD5"},
        {0x000A, "SSL3/RSA/3DES192EDE-CBC/SHA"},
        {0x002F, "TLS/RSA/AES128-CBC/SHA"},
        {0x0035, "TLS/RSA/AES256-CBC/SHA"},
        {0x003C, "TLS/RSA/AES128-CBC/SHA256"},
        {0x00FF, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV"},
        {0xC001, "TLS/ECDH-ECDSA/NULL/SHA"},
        {0xC030, "TLS/ECDHE-RSA/AES256-GCM/SHA384"},
        {0x0700C0, "SSL2/RSA/3DES192EDE-CBC/MD5"},
        {0xFFE1, "SSL3/RSA-FIPS/DES56-CBC/SHA"},
        {0x1301,
         "????"
         "/????????"
         "/?????????"
         "/???"},
    };
    for (const auto& sample : samples) EXPECT_EQ(sample.second, CipherSuiteName(sample.first)) << sample.first;
}

// Each table has its own answer for a value it doesn't know: a fixed word, or, for extensions and
// alerts, text containing the number. EXPECT_STREQ is used where C strings are compared, since
// EXPECT_EQ would compare their addresses.
TEST(SslTraceNames, SmallTables)
{
    EXPECT_STREQ("LZS", CompressionName(64));
    EXPECT_STREQ("???", CompressionName(2));
    EXPECT_STREQ("TLS 1.2", VersionName(3, 3));
    EXPECT_STREQ("TLS x.x", VersionName(3, 4));
    EXPECT_STREQ("TLS x.x", VersionName(2, 0));
    EXPECT_EQ("renegotiation_info", ExtensionName(65281));
    EXPECT_EQ("43", ExtensionName(43));
    EXPECT_STREQ("SHA512", SignatureHashName(6));
    EXPECT_STREQ("UNKNOWN", SignatureHashName(8));
    EXPECT_STREQ("ECDSA", SignatureAlgorithmName(3));
    EXPECT_STREQ("unknown", HandshakeTypeName(3));
    EXPECT_STREQ("unknown", RecordTypeName(24));
    // The level text brings the indent and the colon and the description brings the newline, so
    // printing one after the other gives a whole trace line.
    EXPECT_EQ("   unknown level 7: ", AlertLevelText(7));
    EXPECT_EQ("bad_certificate_hash_value\n", AlertDescriptionText(114));
    EXPECT_EQ("unknown alert 200\n", AlertDescriptionText(200));
    for (int suite : {0x0001, 0x0002, 0x001C, 0xC001, 0xC006, 0xC00B, 0xC010}) EXPECT_TRUE(IsNullCipherSuite(suite));
    EXPECT_FALSE(IsNullCipherSuite(0x002F));
    // Zero is the value after a reset, when no suite is known yet, and must not count as a null
    // suite.
    EXPECT_FALSE(IsNullCipherSuite(0));
}

}  // namespace
