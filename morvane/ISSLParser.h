#pragma once
// The TLS trace's interface; sslpp::InstallSslCallbacks hands the TLS
// context's callbacks to it. Its operation order is shared by separately
// built code: new operations go at the end only.

#include <openssl/types.h>

#include <cstddef>

#include "interface.h"

class ISSLParser : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "ISSLParser";

    // The TLS context's message callback (SSL_CTX_set_msg_callback, with
    // the parser as its argument). Does nothing: the trace decodes the
    // socket's bytes instead.
    virtual void MessageCallback(int write_p, int version, int content_type, const void* buf, size_t len, SSL* ssl) = 0;
    // The TLS context's information callback: logs the connection's state,
    // hooks the parser into the connection's BIOs (those without a callback
    // yet) and starts the trace afresh when a client handshake starts. The
    // parser must outlive every connection it hooked, or be unhooked first.
    virtual void InfoCallback(SSL* ssl, int where, int ret) = 0;
    ~ISSLParser() override {}
};
