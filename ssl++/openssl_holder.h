// Owners of TLS library objects: each frees its object when it goes, so every
// way out of a conversion frees what it made.
#pragma once

#include <openssl/bio.h>
#include <openssl/x509.h>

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

// Frees the entries a PEM file's reading gave (PEM_X509_INFO_read_bio) with
// their stack.
inline void FreeX509Infos(STACK_OF(X509_INFO) * entries)
{
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
}

// The object a creation function returned; throws std::runtime_error
// "Недостаточно памяти" when it returned nothing.
template <class T>
T* Created(T* object)
{
    if (object == nullptr) throw std::runtime_error("Недостаточно памяти");
    return object;
}

}  // namespace sslpp
