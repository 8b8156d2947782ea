// Where a TLS context keeps its trace parser. OpenSSL 3 cannot give a
// context's message-callback argument back, so the information callback
// finds the parser in an ex-data slot of the connection's context instead.
#pragma once

#include <openssl/ssl.h>

namespace sslpp {

// Stores parser (NULL: none) in the context's slot.
void SetContextParser(SSL_CTX* context, void* parser);
// The parser stored in the context's slot, or NULL.
void* GetContextParser(const SSL_CTX* context);

}  // namespace sslpp
