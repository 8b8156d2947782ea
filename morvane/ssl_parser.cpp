#include "ssl_parser.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <cstdio>

#include "SslTraceRecords.h"
#include "_log_client.h"

namespace {

// The BIO callback installed on a connection's BIOs; its argument is the
// parser.
long ParserBioCallback(BIO* bio, int oper, const char* argp, size_t len, int argi, long argl, int ret,
                       size_t* processed)
{
    auto* parser = reinterpret_cast<CSSLParser*>(BIO_get_callback_arg(bio));
    return parser != nullptr ? parser->BioCallback(bio, oper, argp, len, argi, argl, ret, processed) : ret;
}

// "(RET READ )" and the like: the BIO operation a callback reports.
std::string DescribeOperation(int oper)
{
    static const char* const kNames[] = {nullptr, "FREE ", "READ ", "WRITE ", "PUTS ", "GETS ", "CTRL "};
    std::string text = "(";
    if (oper & BIO_CB_RETURN) {
        text += "RET ";
        oper &= ~BIO_CB_RETURN;
    }
    if (oper > 0 && oper < static_cast<int>(sizeof kNames / sizeof kNames[0])) {
        text += kNames[oper];
    } else {
        char number[16];
        std::snprintf(number, sizeof number, "%0X", static_cast<unsigned>(oper));
        text += number;
    }
    return text + ")";
}

}  // namespace

CSSLParser::CSSLParser(ulmarsh::ISysObject* node) : CObjectEx(node), CInterfaceImpl<ISSLParser>(node) {}

int CSSLParser::OnCreate()
{
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    m_output.print = &CSSLParser::AppendTrace;
    m_output.assertion = &CSSLParser::LogAssertion;
    m_output.arg = this;
    m_output.verbose = GetIntAttribute("loglevel", 0) == 5;
    m_output.cipherSuite = 0;
    return 0;
}

long CSSLParser::BioCallback(BIO* /*bio*/, int oper, const char* argp, size_t /*len*/, int /*argi*/, long /*argl*/,
                             int ret, size_t* processed)
{
    // Nobody hears the trace: nothing is decoded, and the connection's
    // records are decoded again only from its next handshake on, so that a
    // trace never starts in the middle of a record.
    if (!ulmarsh::IsHeard(GetLogger(), ulmarsh::LOG_DBG)) {
        m_decoding = false;
        return ret;
    }
    const bool completed = (oper == (BIO_CB_READ | BIO_CB_RETURN) || oper == (BIO_CB_WRITE | BIO_CB_RETURN)) &&
                           ret >= 1 && processed != nullptr && *processed >= 1 && argp != nullptr;
    // A completed read or write reports its byte count in `processed`; the
    // line shows that count, as the trace always has.
    const long shown = completed ? static_cast<long>(*processed) : ret;
    QOR_LOG_DBG("Socket callback args: %s retval = %ld", DescribeOperation(oper).c_str(), shown);
    if (!completed || !m_decoding) return ret;
    const auto* bytes = reinterpret_cast<const uint8_t*>(argp);
    if (oper == (BIO_CB_READ | BIO_CB_RETURN))
        ssltap::SslTraceRecords(m_inbound, m_output, bytes, *processed, ssltap::SslTraceDirection::Inbound);
    else
        ssltap::SslTraceRecords(m_outbound, m_output, bytes, *processed, ssltap::SslTraceDirection::Outbound);
    FlushTrace();
    return ret;
}

void CSSLParser::MessageCallback(int /*write_p*/, int /*version*/, int /*content_type*/, const void* /*buf*/,
                                 size_t /*len*/, SSL* /*ssl*/)
{
}

void CSSLParser::InfoCallback(SSL* ssl, int where, int /*ret*/)
{
    QOR_LOG_DBG("SSLINFO %p state:%04X", static_cast<void*>(ssl), static_cast<unsigned>(SSL_get_state(ssl)));
    for (BIO* bio : {SSL_get_wbio(ssl), SSL_get_rbio(ssl)}) {
        if (bio == nullptr || BIO_get_callback_ex(bio) != nullptr) continue;
        BIO_set_callback_ex(bio, &ParserBioCallback);
        BIO_set_callback_arg(bio, reinterpret_cast<char*>(this));
    }
    // A new connection: what the last one left half-decoded (a record cut by
    // a time limit or a dropped peer) must not garble its trace.
    if ((where & SSL_CB_HANDSHAKE_START) && !SSL_is_server(ssl)) {
        m_inbound.Reset();
        m_outbound.Reset();
        m_output.cipherSuite = 0;
        m_decoding = true;
    }
}

void CSSLParser::AppendTrace(void* arg, const char* piece)
{
    static_cast<CSSLParser*>(arg)->m_trace += piece;
}

void CSSLParser::LogAssertion(void* arg, const char* expression, const char* file, int line)
{
    auto* parser = static_cast<CSSLParser*>(arg);
    ulmarsh::CLogMessage(parser->GetLogger(), ulmarsh::LOG_ASSERT, file, line)
        .Write("%s at ssltap at %s:%d", expression, file, line);
}

void CSSLParser::FlushTrace()
{
    size_t start = 0;
    while (start < m_trace.size()) {
        size_t end = m_trace.find('\n', start);
        if (end == std::string::npos) end = m_trace.size();
        if (end > start) QOR_LOG_DBG("%s", m_trace.substr(start, end - start).c_str());
        start = end + 1;
    }
    m_trace.clear();
}
