#include "common/sha1.h"

#include <openssl/sha.h>

void Sha1(unsigned char digest[20], const char* data, int length)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    SHA1(bytes != nullptr && length > 0 ? bytes : reinterpret_cast<const unsigned char*>(""),
         bytes != nullptr && length > 0 ? static_cast<size_t>(length) : 0, digest);
}
