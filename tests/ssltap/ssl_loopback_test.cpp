// The TLS trace of real connections: a plain OpenSSL client with the
// parser's callbacks installed as the client object installs them, against
// the test centre forced to TLS 1.2 and to TLS 1.3; the same bytes are then
// dissected by tshark, which must see the records, handshake messages,
// cipher suites and extensions the trace shows.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CipherSuiteName.h"
#include "ParserHolder.h"
#include "RecordingBio.h"
#include "SslTraceNames.h"
#include "test_paths.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "log_levels.h"
#include "ssl_callbacks.h"
#include "ssl_parser.h"
#include "support/FakeFactory.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace ssltap_test;
using namespace test_support;
using qor_test::CertFile;
using qor_test::TestCentre;

namespace {

using Lines = std::vector<std::string>;

// What one client connection did and saw.
struct ClientRun
{
    std::string error;  // empty when the exchange succeeded
    Recording recording;
    int version = 0;            // SSL_version
    unsigned suite = 0;         // negotiated, by its registry number
    int serverCertificate = 0;  // DER size of the centre's certificate
};

std::string OpensslError(const char* what)
{
    // Takes the oldest error off the thread's queue; later ones stay there.
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return std::string(what) + ": " + text;
}

// A socket connected to 127.0.0.1:port whose reads and writes give up after
// five seconds; -1 when the connection fails.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because on Linux the send limit bounds the connection attempt as well.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Fetches the centre's ping page over TLS with the client certificate, the
// trace installed on the TLS context as the client object installs it.
ClientRun FetchPing(int port, ISSLParser* parser)
{
    // Declared before the SSL object, so the recording is still there when the filter that points
    // to it is freed.
    ClientRun run;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    // One PEM file holds both the client's chain and its key; the CA file is what the centre's
    // certificate is checked against.
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), CertFile("client.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), CertFile("client.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(ctx.get(), CertFile("ca.pem").c_str(), nullptr) != 1) {
        run.error = OpensslError("certificates");
        return run;
    }
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    // SSL_new copies callbacks such as the message callback from the context, so they have to be
    // installed before it.
    sslpp::InstallSslCallbacks(ctx.get(), parser);

    const int fd = Connect(port);
    if (fd < 0) {
        run.error = "connect failed";
        return run;
    }
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), &SSL_free);
    // Chain verification alone would accept any certificate of the CA; this also requires the
    // address to be named in it.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
    BIO* filter = NewRecordingBio(&run.recording);
    BIO_push(filter, BIO_new_socket(fd, BIO_CLOSE));
    // The SSL takes over the whole chain, filter and socket BIO, and with BIO_CLOSE the descriptor
    // too. Passing the same BIO for reading and writing uses up one reference, so nothing is freed
    // here by hand, on the error paths either.
    SSL_set_bio(ssl.get(), filter, filter);
    if (SSL_connect(ssl.get()) != 1) {
        run.error = OpensslError("handshake");
        return run;
    }
    run.version = SSL_version(ssl.get());
    // The two-byte number sent on the wire, the same one the trace prints in hex.
    run.suite = SSL_CIPHER_get_protocol_id(SSL_get_current_cipher(ssl.get()));
    // With no output buffer i2d_X509 only returns the encoded length.
    run.serverCertificate = i2d_X509(SSL_get0_peer_certificate(ssl.get()), nullptr);

    const std::string request = "GET /ping.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) <= 0) {
        run.error = OpensslError("write");
        return run;
    }
    std::string reply;
    char buffer[4096];
    while (reply.find("</html>") == std::string::npos) {
        const int n = SSL_read(ssl.get(), buffer, sizeof buffer);
        // Ends on a close, an error or the socket's time limit alike; a reply cut short before the
        // page's OK is reported below.
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    if (reply.find("OK") == std::string::npos) run.error = "no ping page: " + reply;
    // Sends this side's close_notify without waiting for the peer's, so the recording and the
    // trace both end with that record.
    SSL_shutdown(ssl.get());
    return run;
}

// The record, handshake, cipher-suite and extension items of a trace, in
// order: "R22", "L512", "H1", "C4866", "Eserver_name".
Lines TraceItems(const Lines& trace)
{
    // Prefixes are compared from the line's first column, so the indentation tells a record's type
    // from a handshake message's. No prefix begins another, so a line gives at most one item. The
    // number ends at the first character that is no digit of its base: "(0x1302) ..." gives C4866,
    // and "20 (change_cipher_spec)" gives R20.
    const struct
    {
        const char* prefix;
        char kind;
        int base;
    } kinds[] = {
        {"   type    = ", 'R', 10},
        {"   length  = ", 'L', 10},
        {"      type = ", 'H', 10},
        {"                (0x", 'C', 16},
        {"            cipher_suite = (0x", 'C', 16},
    };
    const std::string extension = "              extension type ";
    Lines items;
    for (const std::string& line : trace) {
        for (const auto& kind : kinds)
            if (line.rfind(kind.prefix, 0) == 0)
                items.push_back(kind.kind +
                                std::to_string(std::strtoul(line.c_str() + strlen(kind.prefix), nullptr, kind.base)));
        // The name runs up to the comma, or to the end of the line when there is none.
        if (line.rfind(extension, 0) == 0)
            items.push_back("E" + line.substr(extension.size(), line.find(',') - extension.size()));
    }
    return items;
}

// The same items from tshark's PDML, in document order.
void CollectItems(const TiXmlElement* element, Lines& items)
{
    // An element's own item is added before those of its children, which keeps the order of the
    // bytes and so of the trace.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->Attribute("name") ? child->Attribute("name") : "";
        const char* show = child->Attribute("show");
        // Base 0 takes both notations: "0x1302" and "4866" give the same value.
        const unsigned long value = show ? std::strtoul(show, nullptr, 0) : 0;
        // The outer type of an encrypted TLS 1.3 record has a field name of its own, so both names
        // count as a record. Extensions are numbers here but names in the trace; ExtensionName
        // turns them into the trace's form.
        if (name == "tls.record.content_type" || name == "tls.record.opaque_type")
            items.push_back("R" + std::to_string(value));
        else if (name == "tls.record.length")
            items.push_back("L" + std::to_string(value));
        else if (name == "tls.handshake.type")
            items.push_back("H" + std::to_string(value));
        else if (name == "tls.handshake.ciphersuite")
            items.push_back("C" + std::to_string(value));
        else if (name == "tls.handshake.extension.type")
            items.push_back("E" + ssltap::ExtensionName(static_cast<unsigned>(value)));
        CollectItems(child, items);
    }
}

bool HaveTshark()
{
    // Both tools are needed, text2pcap to make the capture and tshark to read it; the shell
    // returns 0 only when it finds both.
    return std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") == 0;
}

// tshark's items for the recorded bytes: each step becomes a packet of a TCP
// connection from port 50000 to 443 (inbound steps the other way).
Lines TsharkItems(const Recording& recording, const CTempDir& dir, std::string& error)
{
    std::string dump;
    for (const FuzzStep& step : recording) {
        dump += step.outbound ? "O\n" : "I\n";
        for (size_t at = 0; at < step.bytes.size(); at += 16) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%06zx", at);
            dump += cell;
            for (size_t i = at; i < at + 16 && i < step.bytes.size(); ++i) {
                std::snprintf(cell, sizeof cell, " %02x", step.bytes[i]);
                dump += cell;
            }
            dump += "\n";
        }
    }
    dir.Write("tls.txt", dump);
    // -D reads the direction letters and -T adds TCP headers with the given ports. Desegmenting is
    // needed because OpenSSL may read a record's 5-byte header and its body separately, which puts
    // one record into two packets.
    const std::string commands = "text2pcap -q -D -T 50000,443 " + (dir / "tls.txt") + " " + (dir / "tls.pcap") +
                                 " && tshark -n -r " + (dir / "tls.pcap") +
                                 " -o tls.desegment_ssl_records:TRUE -T pdml > " + (dir / "tls.pdml") + " 2>" +
                                 (dir / "tshark.err");
    if (std::system(commands.c_str()) != 0) {
        error = "text2pcap or tshark failed: " + dir.Read("tshark.err");
        return {};
    }
    TiXmlDocument pdml;
    if (!pdml.LoadFile((dir / "tls.pdml").c_str())) {
        error = "tshark's PDML does not parse";
        return {};
    }
    Lines items;
    CollectItems(pdml.RootElement(), items);
    return items;
}

std::string Joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Index of the first line equal to text at or after `from`, or -1.
int Find(const Lines& lines, const std::string& text, size_t from = 0)
{
    // Compares whole lines, indentation included, so text must be exactly what the trace prints. A
    // start past the end finds nothing.
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == text) return static_cast<int>(i);
    return -1;
}

// One protocol version to test: what the centre is forced to, and what SSL_version must then
// report. The name ends up in test names and seed files.
struct TlsCase
{
    const char* name;
    TestCentre::Tls tls;
    int version;
};

void PrintTo(const TlsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the whole exchange in SetUp, so each test only examines its results: the recorded bytes in
// run and the parser's debug lines in trace. A fatal failure in SetUp keeps the test body from
// running on a half-made exchange.
class SslLoopback : public ::testing::TestWithParam<TlsCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(centre.Start(0, GetParam().tls)) << centre.Error();
        {
            // The inner block releases the parser before the captured lines are read, so anything
            // it logs up to its release is among them.
            ParserHolder parser(*factory, nullptr);
            run = FetchPing(centre.Port(), parser.Interface());
        }
        ASSERT_EQ("", run.error);
        ASSERT_EQ(GetParam().version, run.version);
        for (const CLogLine& line : capture.Lines())
            if (line.logger == "Factory.SSLParser" && line.level == ulmarsh::LOG_DBG) trace.push_back(line.text);
    }
    // Runs after a failed SetUp too, so the factory is released in either case.
    void TearDown() override { factory->Release(); }

    // Declared first, so it is made before the factory and the centre and destroyed after them.
    CLogCapture capture;
    CFakeFactory* factory = new CFakeFactory;
    TestCentre centre{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    ClientRun run;
    Lines trace;
};

TEST_P(SslLoopback, TraceShowsTheHandshakeThenEncryptedRecords)
{
    char suite[128];
    // The whole line is built from what OpenSSL negotiated, so the trace must show that very suite
    // and its name, not just some suite.
    std::snprintf(suite, sizeof suite, "            cipher_suite = (0x%04x) %s", run.suite,
                  ssltap::CipherSuiteName(run.suite));
    EXPECT_NE(-1, Find(trace, "         ClientHelloV3 {")) << Joined(trace);
    const int serverHello = Find(trace, "         ServerHello {");
    EXPECT_NE(-1, serverHello) << Joined(trace);
    EXPECT_NE(-1, Find(trace, suite)) << suite << "\n" << Joined(trace);
    EXPECT_LT(0, capture.Count("SSLRecord { [", ulmarsh::LOG_DBG));
    EXPECT_LT(0, capture.Count("SSLINFO ", ulmarsh::LOG_DBG));
    // Only TLS 1.2 sends the certificate in the clear; in TLS 1.3 it follows ServerHello
    // encrypted. A certificate of 1000 bytes is looked for as "size = 1000 (0x03e8)".
    if (GetParam().version == TLS1_2_VERSION) {
        char size[64];
        std::snprintf(size, sizeof size, "               size = %d (0x%04x)", run.serverCertificate,
                      run.serverCertificate);
        EXPECT_NE(-1, Find(trace, size)) << size << "\n" << Joined(trace);
    }
    // Each direction's change-cipher-spec hides that direction's records.
    const int changeCipherSpec = Find(trace, "   type    = 20 (change_cipher_spec)");
    // Fatal, because -1 cast to size_t would start the next search past the end. TLS 1.3 needs no
    // such record, but OpenSSL sends it by default for compatibility with middleboxes.
    ASSERT_NE(-1, changeCipherSpec) << Joined(trace);
    EXPECT_NE(-1, Find(trace, "            < encrypted >", static_cast<size_t>(changeCipherSpec))) << Joined(trace);
    EXPECT_EQ(0, capture.Count("", ulmarsh::LOG_ASSERT)) << capture.All();
    EXPECT_EQ(0, capture.Count("*error in protocol", 0)) << Joined(trace);
}

TEST_P(SslLoopback, TsharkSeesWhatTheTraceShows)
{
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    CTempDir dir;
    std::string error;
    const Lines dissected = TsharkItems(run.recording, dir, error);
    ASSERT_EQ("", error);
    const Lines traced = TraceItems(trace);
    // Whole lists are compared, so a missing, extra or misplaced item fails just as a wrong number
    // does.
    EXPECT_EQ(dissected, traced) << "tshark:\n" << Joined(dissected) << "trace:\n" << Joined(trace);
    // Two empty lists would be equal as well; asking for ClientHello (1) and ServerHello (2) rules
    // that out.
    EXPECT_NE(-1, Find(traced, "H1"));
    EXPECT_NE(-1, Find(traced, "H2"));
}

// Refreshes the fuzz target's seeds from real connections; run by hand
// (--gtest_also_run_disabled_tests) when the TLS library changes.
TEST_P(SslLoopback, DISABLED_WriteSeeds)
{
    // The same steps are written twice, differing only in the first byte: loopback-Tls12 and
    // loopback-Tls12-verbose, for example.
    for (bool verbose : {false, true}) {
        const Bytes input = FuzzInput(verbose, run.recording);
        std::ofstream(std::string(QOR_SSLTAP_CORPUS) + "/loopback-" + GetParam().name + (verbose ? "-verbose" : ""),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
}

// The case's name becomes the end of the test's name, where googletest takes only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SslTrace, SslLoopback,
                         ::testing::Values(TlsCase{"Tls12", TestCentre::Tls::V1_2, TLS1_2_VERSION},
                                           TlsCase{"Tls13", TestCentre::Tls::V1_3, TLS1_3_VERSION}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
