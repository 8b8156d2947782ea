// The system's default trust (the CA file and hashed certificate directory
// OpenSSL was built with), added to each TLS context the kit makes. The
// default file, some hundred certificates, is parsed once per process and
// again only when it changes; every context then holds the same objects.
#pragma once

#include <openssl/x509_vfy.h>

namespace sslpp {

// Adds to store what SSL_CTX_set_default_verify_paths adds, but from the
// compiled-in names alone (the kit reads no environment variables): the
// certificates and CRLs of X509_get_default_cert_file(), by reference to
// the process's one parse of it (re-read when a stat of its path shows
// another device, inode, size, modification or change time), and a lookup
// in the hashed directory X509_get_default_cert_dir(). A default file that
// is missing or does not read adds nothing and is no failure, as in
// OpenSSL's own call; certificates the store holds already are added once.
// False only when the store takes no lookup (out of memory). Thread-safe;
// the thread's error queue is left as it was.
bool AddDefaultCaCertificates(X509_STORE* store);

}  // namespace sslpp
