#include "default_ca_certificates.h"

#include "openssl_holder.h"
#include "common/same_file.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace sslpp {

namespace {

// One parse of the default file: its entries (none when it did not read)
// and the identity of what was read.
struct ParsedFile
{
    FileVersion identity;
    Holder<STACK_OF(X509_INFO), FreeX509Infos> entries;
};

// Reads the file at path, which a stat just found as seen; the identity kept
// is that of what was opened, so a file replaced in between is read again
// next time.
std::shared_ptr<const ParsedFile> Parse(const char* path, const struct stat& seen)
{
    auto parsed = std::make_shared<ParsedFile>();
    parsed->identity = VersionOf(seen);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return parsed;
    struct stat opened;
    if (fstat(fd, &opened) == 0) parsed->identity = VersionOf(opened);
    // Through stdio's buffer: a descriptor's BIO reads its lines a byte at a
    // time, a read call each.
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
        return parsed;
    }
    Holder<BIO, BIO_free_all> input(BIO_new_fp(file, BIO_CLOSE));
    if (!input) {
        std::fclose(file);
        return parsed;
    }
    parsed->entries.reset(PEM_X509_INFO_read_bio(input.get(), nullptr, nullptr, nullptr));
    return parsed;
}

// The process's one parse, under its lock.
struct DefaultFileCache
{
    std::mutex guard;
    std::shared_ptr<const ParsedFile> parsed;
};

// Made at first use, after OpenSSL's own set-up: at exit, which undoes the
// later first, its objects are freed while OpenSSL still stands.
DefaultFileCache& Cache()
{
    static DefaultFileCache cache;
    return cache;
}

// The default file's current parse, read anew when its identity changed;
// none when it is not there.
std::shared_ptr<const ParsedFile> CurrentDefaultFile()
{
    const char* path = X509_get_default_cert_file();
    DefaultFileCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.guard);
    struct stat seen;
    if (stat(path, &seen) != 0) {
        cache.parsed.reset();
        return nullptr;
    }
    if (!cache.parsed || !(cache.parsed->identity == VersionOf(seen))) cache.parsed = Parse(path, seen);
    return cache.parsed;
}

}  // namespace

bool AddDefaultCaCertificates(X509_STORE* store)
{
    ERR_set_mark();
    if (const std::shared_ptr<const ParsedFile> file = CurrentDefaultFile(); file && file->entries) {
        for (int i = 0; i < sk_X509_INFO_num(file->entries.get()); ++i) {
            const X509_INFO* entry = sk_X509_INFO_value(file->entries.get(), i);
            // The store takes its own reference; one it holds already stays.
            if (entry->x509 != nullptr) X509_STORE_add_cert(store, entry->x509);
            if (entry->crl != nullptr) X509_STORE_add_crl(store, entry->crl);
        }
    }
    // The directory is looked in only for an issuer the store lacks: adding
    // it costs nothing now.
    X509_LOOKUP* directory = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    if (directory != nullptr) X509_LOOKUP_add_dir(directory, X509_get_default_cert_dir(), X509_FILETYPE_PEM);
    ERR_pop_to_mark();
    return directory != nullptr;
}

}  // namespace sslpp
