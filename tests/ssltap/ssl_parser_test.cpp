// CSSLParser as the client creates it: the trace through the object's
// logger, `loglevel` 5 for hex dumps, the BIO callback's own line, the
// information callback hooking a connection's BIOs, and a new client
// handshake starting the trace afresh.
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

#include "ISSLParser.h"
#include "ParserHolder.h"
#include "TlsBytes.h"
#include "common/log_heard.h"
#include "log_levels.h"
#include "smart_interface.h"
#include "ssl_parser.h"
#include "support/FakeFactory.h"
#include "support/LogCapture.h"

using namespace ssltap_test;
using namespace test_support;
using ulmarsh::LOG_ASSERT;
using ulmarsh::LOG_DBG;

namespace {

class ParserFixture : public ::testing::Test
{
protected:
    // A parser with `loglevel` set when given.
    void Create(const char* loglevel)
    {
        holder = std::make_unique<ParserHolder>(*factory, loglevel);
        parser = holder->Get();
    }
    void TearDown() override
    {
        holder.reset();
        factory->Release();
    }

    // What a completed socket read or write hands the BIO callback.
    long Completed(int oper, const Bytes& bytes)
    {
        size_t processed = bytes.size();
        return parser->BioCallback(nullptr, oper | BIO_CB_RETURN, reinterpret_cast<const char*>(bytes.data()),
                                   bytes.size(), 0, 0, 1, &processed);
    }

    std::vector<std::string> Trace() const { return capture.TextsAt(LOG_DBG); }

    CLogCapture capture;
    CFakeFactory* factory = new CFakeFactory;
    std::unique_ptr<ParserHolder> holder;
    CSSLParser* parser = nullptr;
};

const Bytes kAlert = Record(21, {2, 40});

bool HasHexDump(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line.rfind("   0: 15 03 03 00  02", 0) == 0) return true;
    return false;
}

TEST_F(ParserFixture, TraceLinesGoToTheObjectsLoggerAtDbg)
{
    Create(nullptr);
    EXPECT_EQ(1, Completed(BIO_CB_READ, kAlert));
    const std::vector<std::string> trace = Trace();
    ASSERT_GE(trace.size(), 3u) << capture.All();
    EXPECT_EQ("Socket callback args: (RET READ ) retval = 7", trace[0]);
    EXPECT_EQ("<-- [", trace[1]);
    EXPECT_EQ("(7 bytes of 2)", trace[2]);
    EXPECT_EQ("   fatal: handshake_failure", trace[trace.size() - 2]);
    EXPECT_EQ("}", trace.back());
    for (const CLogLine& line : capture.Lines()) EXPECT_EQ("Factory.SSLParser", line.logger) << line.text;
    EXPECT_EQ(0, capture.Count("", LOG_ASSERT));
}

TEST_F(ParserFixture, OtherOperationsAreOnlyDescribed)
{
    Create(nullptr);
    const struct
    {
        int oper;
        long ret;
        const char* line;
    } rows[] = {
        {BIO_CB_WRITE, 1, "Socket callback args: (WRITE ) retval = 1"},
        {BIO_CB_CTRL | BIO_CB_RETURN, 0, "Socket callback args: (RET CTRL ) retval = 0"},
        {BIO_CB_FREE, 1, "Socket callback args: (FREE ) retval = 1"},
        {BIO_CB_READ | BIO_CB_RETURN, -1, "Socket callback args: (RET READ ) retval = -1"},
        {0x0B, 1, "Socket callback args: (B) retval = 1"},
    };
    for (const auto& row : rows) {
        capture.Clear();
        size_t processed = 0;
        EXPECT_EQ(row.ret, parser->BioCallback(nullptr, row.oper, "x", 1, 0, 0, static_cast<int>(row.ret), &processed));
        EXPECT_EQ(std::vector<std::string>{row.line}, Trace());
    }
}

TEST_F(ParserFixture, LoglevelFiveAddsHexDumps)
{
    for (const char* level : std::vector<const char*>{"5", "4", "6", "0", nullptr}) {
        capture.Clear();
        Create(level);
        Completed(BIO_CB_WRITE, kAlert);
        EXPECT_EQ(level != nullptr && std::string(level) == "5", HasHexDump(Trace())) << (level ? level : "absent");
        holder.reset();
    }
}

TEST_F(ParserFixture, NoTraceLineWithTheLoggerAtInf)
{
    Create("5");
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Factory.SSLParser");
    logger.setLogLevel(ulmarsh::LOG_INF);
    Completed(BIO_CB_READ, kAlert);
    logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    LogConfigurationChanged();
    EXPECT_TRUE(capture.Lines().empty()) << capture.All();
}

// A client connection over a BIO pair, never handshaking: enough for the
// information callback to hook its BIO and see a client handshake start.
struct ClientConnection
{
    ClientConnection()
    {
        ctx.reset(SSL_CTX_new(TLS_client_method()));
        ssl.reset(SSL_new(ctx.get()));
        BIO* peer = nullptr;
        BIO_new_bio_pair(&bio, 0, &peer, 0);
        other.reset(peer);
        SSL_set_bio(ssl.get(), bio, bio);  // the connection owns bio now
        SSL_set_connect_state(ssl.get());
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx{nullptr, &SSL_CTX_free};
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl{nullptr, &SSL_free};
    std::unique_ptr<BIO, decltype(&BIO_free)> other{nullptr, &BIO_free};
    BIO* bio = nullptr;
};

// While nobody hears the trace nothing is decoded; switched on in the middle
// of a connection, the trace starts whole with its next handshake, never
// with the rest of a record.
TEST_F(ParserFixture, TraceSwitchedOnStartsWithTheNextHandshake)
{
    Create(nullptr);
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Factory.SSLParser");
    logger.setLogLevel(ulmarsh::LOG_INF);
    LogConfigurationChanged();
    Completed(BIO_CB_READ, Head(kAlert, 4));
    logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    LogConfigurationChanged();
    Completed(BIO_CB_READ, Tail(kAlert, 4));
    EXPECT_EQ(std::vector<std::string>{"Socket callback args: (RET READ ) retval = 3"}, Trace()) << capture.All();

    ClientConnection connection;
    parser->InfoCallback(connection.ssl.get(), SSL_CB_HANDSHAKE_START, 1);
    BIO_set_callback_ex(connection.bio, nullptr);
    capture.Clear();
    Completed(BIO_CB_READ, kAlert);
    EXPECT_EQ(1, capture.Count("   fatal: handshake_failure", LOG_DBG)) << capture.All();
    EXPECT_EQ(0, capture.Count("", LOG_ASSERT)) << capture.All();
}

TEST_F(ParserFixture, InfoCallbackHooksTheConnectionsBiosOnce)
{
    Create(nullptr);
    ClientConnection connection;
    parser->InfoCallback(connection.ssl.get(), SSL_CB_LOOP, 1);
    EXPECT_NE(nullptr, BIO_get_callback_ex(connection.bio));
    EXPECT_EQ(reinterpret_cast<char*>(parser), BIO_get_callback_arg(connection.bio));
    ASSERT_EQ(1, capture.Count("SSLINFO ", LOG_DBG)) << capture.All();
    EXPECT_EQ(1, capture.Count(":0000", LOG_DBG)) << "SSL_get_state's number, before the handshake: 0";

    // Writing through the hooked BIO reaches the parser's trace.
    capture.Clear();
    const Bytes alert = kAlert;
    ASSERT_EQ(static_cast<int>(alert.size()), BIO_write(connection.bio, alert.data(), static_cast<int>(alert.size())));
    EXPECT_EQ(1, capture.Count("   fatal: handshake_failure", LOG_DBG)) << capture.All();
    EXPECT_EQ(1, capture.Count("--> [", LOG_DBG));

    // Unhooked before the connection goes, as RemoveSslCallbacks does.
    BIO_set_callback_ex(connection.bio, nullptr);
    BIO_set_callback_arg(connection.bio, nullptr);
}

TEST_F(ParserFixture, ClientHandshakeStartEmptiesBothStreams)
{
    Create(nullptr);
    ClientConnection connection;
    // Half a record and a handshake message that claims 16 MB: both would
    // swallow the next connection's records.
    Completed(BIO_CB_WRITE, HandshakeRecord(Cat({U8(1), U24(0xFFFFFF), Filled(4, 0)})));
    Completed(BIO_CB_WRITE, Head(kAlert, 3));
    Completed(BIO_CB_READ, Head(kAlert, 4));
    parser->InfoCallback(connection.ssl.get(), SSL_CB_HANDSHAKE_START, 1);
    BIO_set_callback_ex(connection.bio, nullptr);
    capture.Clear();
    Completed(BIO_CB_WRITE, Record(22, Message(1, ClientHelloBody({0x002F})), 3, 1));
    Completed(BIO_CB_READ, kAlert);
    EXPECT_EQ(1, capture.Count("         ClientHelloV3 {", LOG_DBG)) << capture.All();
    EXPECT_EQ(1, capture.Count("   fatal: handshake_failure", LOG_DBG)) << capture.All();
}

}  // namespace
