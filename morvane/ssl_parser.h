// CSSLParser: the TLS trace of the client's connections. It hooks the
// connection's socket BIOs, decodes every completed read and write as TLS
// records and logs the trace at DBG through the object's logger, while
// anybody hears it.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <string>

#include "ISSLParser.h"
#include "SslTraceOutput.h"
#include "SslTraceStream.h"
#include "interface_impl.h"
#include "object_ex.h"

class CSSLParser : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<ISSLParser>
{
public:
    static constexpr const char* TypeId = "A801220B-1238-426a-A6A1-457F5E24DB79";

    explicit CSSLParser(ulmarsh::ISysObject* node);

    // Binds the logger (a negative result of CObjectEx is returned) and
    // reads `loglevel`: 5 adds hex dumps to the trace. Returns 0.
    int OnCreate() override;

    // A BIO's callback (OpenSSL's BIO_callback_fn_ex arguments): logs the
    // operation, and decodes the bytes of a completed read (inbound) or
    // write (outbound), when anybody hears the trace. Returns ret unchanged.
    virtual long BioCallback(BIO* bio, int oper, const char* argp, size_t len, int argi, long argl, int ret,
                             size_t* processed);

    // ISSLParser
    void MessageCallback(int write_p, int version, int content_type, const void* buf, size_t len, SSL* ssl) override;
    void InfoCallback(SSL* ssl, int where, int ret) override;

private:
    // The decoder's print and assertion functions; arg is the parser.
    static void AppendTrace(void* arg, const char* piece);
    static void LogAssertion(void* arg, const char* expression, const char* file, int line);
    // Logs the collected trace line by line and empties it.
    void FlushTrace();

    std::string m_trace;
    ssltap::SslTraceStream m_inbound;   // bytes read from the socket
    ssltap::SslTraceStream m_outbound;  // bytes written
    ssltap::SslTraceOutput m_output;    // shared by both streams
    // Whether the connection's bytes are decoded: from its handshake on,
    // until a byte passes that nobody hears the trace of.
    bool m_decoding = true;
};
