#include "common/sha1.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {

// The digest fetched once: the one-shot SHA1 fetches it anew on every call,
// and rows are certified twice per operation. Freed when the library that
// holds it is unloaded, before the crypto library's own end.
class CFetchedSha1
{
public:
    CFetchedSha1() : m_md(EVP_MD_fetch(nullptr, "SHA1", nullptr)) {}
    ~CFetchedSha1() { EVP_MD_free(m_md); }
    CFetchedSha1(const CFetchedSha1&) = delete;
    CFetchedSha1& operator=(const CFetchedSha1&) = delete;

    const EVP_MD* Get() const { return m_md; }

private:
    EVP_MD* m_md;
};

}  // namespace

void Sha1(unsigned char digest[20], const char* data, int length)
{
    const bool some = data != nullptr && length > 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(some ? data : "");
    const size_t size = some ? static_cast<size_t>(length) : 0;
    static const CFetchedSha1 fetched;
    if (fetched.Get() != nullptr && EVP_Digest(bytes, size, digest, nullptr, fetched.Get(), nullptr) == 1) return;
    SHA1(bytes, size, digest);
}
