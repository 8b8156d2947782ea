// A certificate's dates checked on the kit's own 64-bit clock. OpenSSL's
// check reads the C library's time, which Debian's 32-bit x86 build holds
// in 32 bits: past 2038-01-19 it finds every certificate not yet valid.
#pragma once

#include <openssl/x509.h>

#include <cstdint>

namespace sslpp {

// X509_V_OK when certificate is valid at now (seconds after the epoch);
// else X509_V_ERR_CERT_NOT_YET_VALID, X509_V_ERR_CERT_HAS_EXPIRED, or
// X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD / _NOT_AFTER_FIELD for a date
// that cannot be read: OpenSSL's own results for the same certificate.
int CertificateDateError(const X509* certificate, std::int64_t now);

// Makes ctx's peer verification check the dates of each certificate of the
// chain on the kit's clock instead of OpenSSL's, keeping every other check
// and the verification mode; a failed date fails the handshake with
// OpenSSL's own error. Call after the context's verification is set up.
void CheckDatesOnOwnClock(SSL_CTX* ctx);

}  // namespace sslpp
