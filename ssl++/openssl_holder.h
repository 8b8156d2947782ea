// Owners of TLS library objects: each frees its object when it goes, so every
// way out of a conversion frees what it made.
#pragma once

#include <openssl/bio.h>

#include <memory>
#include <stdexcept>
#include <string>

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

// A file BIO opened with BIO_new_file.
class CFileBio
{
public:
    // Throws std::runtime_error "CFileBio: Ошибка при попытке открытия файла "
    // + path + " mode [" + mode + "]" when the file cannot be opened.
    CFileBio(const std::string& path, const char* mode) : m_bio(BIO_new_file(path.c_str(), mode))
    {
        if (!m_bio)
            throw std::runtime_error("CFileBio: Ошибка при попытке открытия файла " + path + " mode [" + mode + "]");
    }

    BIO* Get() const { return m_bio.get(); }

private:
    Holder<BIO, BIO_free_all> m_bio;
};

}  // namespace sslpp
