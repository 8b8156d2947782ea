// Owners of TLS library objects: each frees its object when it goes, so every
// way out of a conversion frees what it made.
#pragma once

#include <openssl/bio.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/system_text.h"

namespace sslpp {

// Deleter calling the library's own free function.
template <auto Free>
struct FreeWith
{
    template <class T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

template <class T, auto Free>
using Holder = std::unique_ptr<T, FreeWith<Free>>;

// The object a creation function returned; throws std::runtime_error
// "Недостаточно памяти" when it returned nothing.
template <class T>
T* Created(T* object)
{
    if (object == nullptr) throw std::runtime_error("Недостаточно памяти");
    return object;
}

// A file BIO over a file opened with fopen, whose errno says why it was not.
class CFileBio
{
public:
    // Throws std::runtime_error "CFileBio: Ошибка при попытке открытия файла "
    // + path + " mode [" + mode + "] (" + the system's reason + ")" when the
    // file cannot be opened.
    CFileBio(const std::string& path, const char* mode) : m_bio(Open(path, mode)) {}

    BIO* Get() const { return m_bio.get(); }

private:
    static BIO* Open(const std::string& path, const char* mode)
    {
        FILE* file = std::fopen(path.c_str(), mode);
        BIO* bio = file != nullptr ? BIO_new_fp(file, BIO_CLOSE) : nullptr;
        if (bio != nullptr) return bio;
        const int error = file != nullptr ? ENOMEM : errno;
        if (file != nullptr) std::fclose(file);
        throw std::runtime_error("CFileBio: Ошибка при попытке открытия файла " + path + " mode [" + mode + "] (" +
                                 ErrnoText(error) + ")");
    }

private:
    Holder<BIO, BIO_free_all> m_bio;
};

}  // namespace sslpp
