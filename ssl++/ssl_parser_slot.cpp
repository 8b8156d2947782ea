/*
 * Keeps one process-wide ex-data index under which each TLS context stores its parser pointer.
 */
#include "ssl_parser_slot.h"

namespace sslpp {

namespace {

int ParserSlot()
{
    // Initialised once even with several threads, so setter and getter share the index.
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

}  // namespace

void SetContextParser(SSL_CTX* context, void* parser)
{
    SSL_CTX_set_ex_data(context, ParserSlot(), parser);
}

void* GetContextParser(const SSL_CTX* context)
{
    return context ? SSL_CTX_get_ex_data(context, ParserSlot()) : nullptr;
}

}  // namespace sslpp
