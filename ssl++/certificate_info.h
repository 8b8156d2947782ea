// A one-line description of a certificate for the client's log.
#pragma once

#include <openssl/x509.h>

#include <ostream>

namespace sslpp {

// Writes "BeginDate=dd:mm:yyyy EndDate=dd:mm:yyyy SubjectName: " and each
// subject entry as short name "=" UTF-8 value " ", then " IssuerName: " and
// the issuer's entries the same way; no line breaks. Throws CSSLException
// "Ошибка ASN1_STRING_to_UTF8" for a value that cannot be converted.
void WriteCertificateInfo(X509* certificate, std::ostream& out);

}  // namespace sslpp
