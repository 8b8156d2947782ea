// The client key and certificates of a PKCS#12 file as the PEM files that
// the SOAP runtime's TLS set-up reads.
#pragma once

#include <stdexcept>
#include <string>

namespace sslpp {

// A key file the conversion refuses: what() is the log line's text, with
// the TLS library's own words; Cause() the first cause as a site reads it:
// the file and the system's reason, a wrong password, not PKCS#12, not RSA.
class CKeyFileError : public std::runtime_error
{
public:
    CKeyFileError(const std::string& logged, std::string cause);
    const std::string& Cause() const { return m_cause; }

private:
    std::string m_cause;
};

// Converts the PKCS#12 file p12Path opened with password into two PEM files:
// keyPemPath gets the RSA private key (traditional form, encrypted with
// DES-EDE3-CBC under the same password) followed by the client certificate;
// caPemPath gets the further certificates of the file (the issuing chain) in
// their order, and is empty when there are none. Everything is read and
// encoded before either file is touched, and each file is then replaced
// atomically through the door (ReplaceKitFile), so a failed conversion leaves earlier
// files as they were and a reader never sees a part.
// Returns the number of certificates written to caPemPath.
// Throws CKeyFileError when the key file is refused: what() is ThrowUnopenedKeyFile's
// text when p12Path cannot be opened, the door's line (EntryLine, its
// command last) when it is no key file the kit takes (one of another
// user's, a FIFO: the door's KeyFile row), CSSLException's "Error on reading
// PKCS structure" (not PKCS#12), "Error on parsing PKCS12 structure" (wrong
// password, damaged file), "Error on writing private key to PEM" (no key,
// or not an RSA key), or the text for an empty password (the key is never
// written unencrypted, and nothing may ask on a terminal). Throws
// CSSLException "Error on writing certificate to PEM", and std::runtime_error
// when an output file cannot be written.
int ConvertPkcs12ToPem(const std::string& p12Path, const std::string& password, const std::string& keyPemPath,
                       const std::string& caPemPath);

// Throws CKeyFileError for the key file p12Path that was not opened, why
// saying why: what() "CFileBio: Ошибка при попытке открытия файла <path>
// mode [rb] (<why>)", Cause() "Файл ключа <path> не открыт (<why>)".
[[noreturn]] void ThrowUnopenedKeyFile(const std::string& p12Path, const std::string& why);

// The same, reading the PKCS#12 file from p12Fd (open on p12Path for
// reading, left open and read from where it stands): the file the caller
// judged is the file read, whatever stands at p12Path by then.
int ConvertPkcs12ToPem(int p12Fd, const std::string& p12Path, const std::string& password,
                       const std::string& keyPemPath, const std::string& caPemPath);

}  // namespace sslpp
