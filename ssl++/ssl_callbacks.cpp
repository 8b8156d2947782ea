/*
 * Detaches the trace parser first from the TLS context, so later connections inherit nothing, then
 * from the current connection, which keeps its own message callback and argument.
 */
#include "ssl_callbacks.h"

namespace sslpp {

namespace {

void ClearBioCallback(BIO* bio)
{
    if (bio == nullptr || BIO_get_callback_ex(bio) == nullptr) return;
    BIO_set_callback_ex(bio, nullptr);
    BIO_set_callback_arg(bio, nullptr);
}

}  // namespace

void RemoveSslCallbacks(struct soap* soap)
{
    if (soap == nullptr || soap->ctx == nullptr) return;
    SSL_CTX_set_msg_callback(soap->ctx, nullptr);
    SSL_CTX_set_info_callback(soap->ctx, nullptr);
    SSL_CTX_set_msg_callback_arg(soap->ctx, nullptr);
    SetContextParser(soap->ctx, nullptr);
    if (SSL* ssl = soap->ssl) {
        SSL_set_msg_callback(ssl, nullptr);
        SSL_set_info_callback(ssl, nullptr);
        SSL_set_msg_callback_arg(ssl, nullptr);
        ClearBioCallback(SSL_get_wbio(ssl));
        // When one BIO serves both directions, the call above has cleared it and this one returns
        // early.
        ClearBioCallback(SSL_get_rbio(ssl));
    }
}

}  // namespace sslpp
