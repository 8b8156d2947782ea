#include "key_files.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <climits>

namespace qor_repair {

namespace {

bool IsPkcs12(const std::string& data)
{
    const auto* start = reinterpret_cast<const unsigned char*>(data.data());
    const unsigned char* p = start;
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(data.size()));
    if (p12 == nullptr) return false;
    PKCS12_free(p12);
    return static_cast<size_t>(p - start) == data.size();
}

// One PEM block read from bio: false at the end or at one that does not
// decode.
bool ReadPemBlock(BIO* bio)
{
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* body = nullptr;
    long length = 0;
    const bool read = PEM_read_bio(bio, &name, &header, &body, &length) == 1;
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(body);
    return read;
}

bool IsPem(const std::string& data)
{
    ERR_clear_error();
    BIO* bio = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    if (bio == nullptr) return false;
    int blocks = 0;
    while (ReadPemBlock(bio)) ++blocks;
    // Past the last block the TLS library finds no start line: any other
    // stop is a block that does not decode.
    const unsigned long stop = ERR_peek_last_error();
    BIO_free(bio);
    return blocks > 0 && ERR_GET_LIB(stop) == ERR_LIB_PEM && ERR_GET_REASON(stop) == PEM_R_NO_START_LINE;
}

}  // namespace

bool IsKeyFile(const std::string& data)
{
    if (data.empty() || data.size() > INT_MAX) return false;
    const bool key = IsPkcs12(data) || IsPem(data);
    // What the TLS library queued of a file that is no key is no one's.
    ERR_clear_error();
    return key;
}

}  // namespace qor_repair
