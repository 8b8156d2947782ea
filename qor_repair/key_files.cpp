#include "key_files.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <climits>
#include <string_view>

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

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a PEM block's label names a key, a certificate or what goes with
// them: "ENCRYPTED PRIVATE KEY", "CERTIFICATE", "EC PARAMETERS", "X509 CRL".
bool IsKeyLabel(const std::string& label)
{
    for (const char* end : {"KEY", "CERTIFICATE", "PARAMETERS", "CRL"})
        if (EndsWith(label, end)) return true;
    return false;
}

// What anyone may read: a certificate or a revocation list.
bool IsPublicLabel(const std::string& label)
{
    return EndsWith(label, "CERTIFICATE") || EndsWith(label, "CRL");
}

// Whether a PEM block's header (a "Name: value" a line) holds only what an
// encrypted key's does.
bool IsKeyHeader(const std::string& header)
{
    for (size_t at = 0; at < header.size();) {
        const size_t end = std::min(header.find('\n', at), header.size());
        const std::string line = header.substr(at, end - at);
        if (!line.empty() && line.rfind("Proc-Type:", 0) != 0 && line.rfind("DEK-Info:", 0) != 0) return false;
        at = end + 1;
    }
    return true;
}

// The line of block from at, its line break and white space after it left
// out.
std::string TrimmedLine(const std::string& block, size_t at)
{
    const size_t end = std::min(block.find('\n', at), block.size());
    const size_t last = block.find_last_not_of(" \t\r\n", end);
    return last == std::string::npos || last < at ? std::string() : block.substr(at, last + 1 - at);
}

// The label of block (its lines from "-----BEGIN" to "-----END", line
// breaks and all) when it is one PEM block of a key or certificate, read
// whole (the TLS library passes over more on its first and last lines),
// with a header only where a key's encryption is said; else empty.
std::string KeyBlockLabel(const std::string& block)
{
    BIO* bio = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    if (bio == nullptr) return "";
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* body = nullptr;
    long length = 0;
    const bool key = PEM_read_bio(bio, &name, &header, &body, &length) == 1 && IsKeyLabel(name) &&
                     IsKeyHeader(header) && (*header == '\0' || EndsWith(name, "KEY")) && BIO_eof(bio) == 1 &&
                     TrimmedLine(block, 0) == "-----BEGIN " + std::string(name) + "-----" &&
                     TrimmedLine(block, block.rfind("\n-----END ") + 1) == "-----END " + std::string(name) + "-----";
    const std::string label = key ? name : "";
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(body);
    BIO_free(bio);
    return label;
}

// Where the line at at ends: past its line break, or at the end of data.
size_t NextLine(const std::string& data, size_t at)
{
    const size_t end = data.find('\n', at);
    return end == std::string::npos ? data.size() : end + 1;
}

KeyMaterial PemKeyMaterial(const std::string& data)
{
    KeyMaterial material{data, {}, false, false};
    bool publicOnly = true;
    for (size_t at = 0; at < data.size();) {
        // The TLS library finds a block only at a line's start; one with
        // another's start in it is none (and no text is read twice).
        size_t end = std::string::npos;
        if (data.compare(at, 11, "-----BEGIN ") == 0)
            end = std::string_view(data).substr(0, data.find("\n-----BEGIN ", at)).find("\n-----END ", at);
        const size_t blockEnd = end == std::string::npos ? 0 : NextLine(data, end + 1);
        const std::string label = blockEnd == 0 ? "" : KeyBlockLabel(data.substr(at, blockEnd - at));
        if (label.empty()) {
            at = NextLine(data, at);
            continue;
        }
        std::replace_if(
            material.text.begin() + static_cast<std::ptrdiff_t>(at),
            material.text.begin() + static_cast<std::ptrdiff_t>(blockEnd), [](char c) { return c != '\n'; }, ' ');
        if (EndsWith(label, "PRIVATE KEY")) material.privateKeys.push_back(at);
        publicOnly = publicOnly && IsPublicLabel(label);
        at = blockEnd;
    }
    material.certificateBlocks = publicOnly && material.text != data;
    material.certificatesAlone =
        material.certificateBlocks && material.text.find_first_not_of(" \t\r\n") == std::string::npos;
    return material;
}

}  // namespace

KeyMaterial ReadKeyMaterial(const std::string& data)
{
    if (data.empty() || data.size() > INT_MAX) return KeyMaterial{data, {}, false, false};
    const KeyMaterial material =
        IsPkcs12(data) ? KeyMaterial{std::string(data.size(), ' '), {0}, false, false} : PemKeyMaterial(data);
    // What the TLS library queued of what is no key is no one's.
    ERR_clear_error();
    return material;
}

}  // namespace qor_repair
