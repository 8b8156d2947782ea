// The TLS trace parser's callbacks on a SOAP context's TLS context.
#pragma once

#include "ssl_parser_slot.h"

#include <openssl/ssl.h>
#include <stdsoap2.h>

namespace sslpp {

namespace detail {

template <class Parser>
void MessageCallback(int writeP, int version, int contentType, const void* buf, size_t len, SSL* ssl, void* arg)
{
    if (arg != nullptr) static_cast<Parser*>(arg)->MessageCallback(writeP, version, contentType, buf, len, ssl);
}

template <class Parser>
void InfoCallback(const SSL* ssl, int where, int ret)
{
    if (auto* parser = static_cast<Parser*>(GetContextParser(SSL_get_SSL_CTX(ssl))))
        parser->InfoCallback(const_cast<SSL*>(ssl), where, ret);
}

}  // namespace detail

// Makes the TLS context hand every TLS message and state change to parser,
// which must answer MessageCallback(write_p, version, content_type, buf, len,
// ssl) and InfoCallback(ssl, where, ret) and outlive the callbacks
// (RemoveSslCallbacks). Connections made later inherit the callbacks.
template <class Parser>
void InstallSslCallbacks(SSL_CTX* context, Parser* parser)
{
    SetContextParser(context, parser);
    SSL_CTX_set_msg_callback(context, &detail::MessageCallback<Parser>);
    SSL_CTX_set_info_callback(context, &detail::InfoCallback<Parser>);
    SSL_CTX_set_msg_callback_arg(context, parser);
}

// The same on the SOAP context's TLS context, when it has one.
template <class Parser>
void InstallSslCallbacks(struct soap* soap, Parser* parser)
{
    if (soap != nullptr && soap->ctx != nullptr) InstallSslCallbacks(soap->ctx, parser);
}

// Takes every trace callback off the TLS context and off the current TLS
// connection with its BIOs, so nothing calls a released parser. Does nothing
// on a context without TLS context.
void RemoveSslCallbacks(struct soap* soap);

}  // namespace sslpp
