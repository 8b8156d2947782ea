// The client key and certificates of a PKCS#12 file as the PEM files that
// the SOAP runtime's TLS set-up reads.
#pragma once

#include <string>

namespace sslpp {

// Converts the PKCS#12 file p12Path opened with password into two PEM files:
// keyPemPath gets the RSA private key (traditional form, encrypted with
// DES-EDE3-CBC under the same password) followed by the client certificate;
// caPemPath gets the further certificates of the file (the issuing chain) in
// their order, and is empty when there are none. Everything is read and
// encoded before either file is touched, and each file is then replaced
// atomically (ReplaceFileAtomically), so a failed conversion leaves earlier
// files as they were and a reader never sees a part.
// Returns the number of certificates written to caPemPath.
// Throws std::runtime_error (CFileBio's text) when p12Path cannot be opened;
// CSSLException "Error on reading PKCS structure" (not PKCS#12), "Error on
// parsing PKCS12 structure" (wrong password, damaged file), "Error on writing
// private key to PEM" (no key, or not an RSA key), "Error on writing
// certificate to PEM"; std::runtime_error for an empty password (the key is
// never written unencrypted, and nothing may ask on a terminal) and when an
// output file cannot be written.
int ConvertPkcs12ToPem(const std::string& p12Path, const std::string& password, const std::string& keyPemPath,
                       const std::string& caPemPath);

}  // namespace sslpp
