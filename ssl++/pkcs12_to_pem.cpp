#include "pkcs12_to_pem.h"

#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/printable_name.h"
#include "common/text_or_empty.h"
#include "openssl_holder.h"
#include "ssl_exception.h"
#include "trusted_files.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>

namespace sslpp {

namespace {

using MemoryBio = Holder<BIO, BIO_free_all>;

std::string TextOf(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// Through the door: a new private file takes the name whole, never one
// written through a link or a name another user made.
void WriteFile(const std::string& path, const std::string& text)
{
    std::string problem;
    if (ReplaceKitFileAt(path, EntryName::WrittenKey, text, 0600, nullptr, nullptr, &problem) != 0)
        throw std::runtime_error("Ошибка при сохранении файла " + path + " (" + problem + ")");
}

void FreeCertificates(STACK_OF(X509) * certificates)
{
    sk_X509_pop_free(certificates, X509_free);
}

}  // namespace

CKeyFileError::CKeyFileError(const std::string& logged, std::string cause)
    : std::runtime_error(logged), m_cause(std::move(cause))
{
}

namespace {

// The conversion of the PKCS#12 file read from input.
int Convert(BIO* input, const std::string& p12Path, const std::string& password, const std::string& keyPemPath,
            const std::string& caPemPath)
{
    const std::string keyFile = "Файл ключа " + PrintableName(p12Path);
    // An empty pass phrase cannot encrypt the key, and OpenSSL would ask for
    // one on the terminal: refuse rather than write the key in the clear.
    if (password.empty())
        throw CKeyFileError(
            "Error on writing private key to PEM [не задан пароль ключа KeyPassword:"
            " ключ не сохраняется без шифрования ]",
            "Не задан пароль ключа KeyPassword: ключ не сохраняется без шифрования");

    Holder<PKCS12, PKCS12_free> p12(d2i_PKCS12_bio(input, nullptr));
    if (!p12)
        throw CKeyFileError(CSSLException("Error on reading PKCS structure").what(),
                            keyFile + " не является файлом PKCS#12");

    EVP_PKEY* rawKey = nullptr;
    X509* rawCertificate = nullptr;
    STACK_OF(X509)* rawChain = nullptr;
    if (PKCS12_parse(p12.get(), password.c_str(), &rawKey, &rawCertificate, &rawChain) != 1) {
        const std::string logged = CSSLException("Error on parsing PKCS12 structure").what();
        const bool wrongPassword =
            PKCS12_mac_present(p12.get()) == 1 && PKCS12_verify_mac(p12.get(), password.c_str(), -1) != 1;
        ERR_clear_error();
        throw CKeyFileError(logged, wrongPassword ? "Неверный пароль ключа KeyPassword файла " +
                                                        PrintableName(p12Path) + " (mac verify failure)"
                                                  : keyFile + " не разобран (" + logged + ")");
    }
    Holder<EVP_PKEY, EVP_PKEY_free> key(rawKey);
    Holder<X509, X509_free> certificate(rawCertificate);
    Holder<STACK_OF(X509), FreeCertificates> chain(rawChain);
    if (!key) throw CKeyFileError(CSSLException("Error on writing private key to PEM").what(), keyFile + " без ключа");
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw CKeyFileError(CSSLException("Error on writing private key to PEM").what(),
                            "Ключ файла " + PrintableName(p12Path) + " не RSA (" +
                                TextOrEmpty(EVP_PKEY_get0_type_name(key.get())) + "): нужен ключ RSA");

    MemoryBio keyPem(Created(BIO_new(BIO_s_mem())));
    // Only an RSA key has the traditional "RSA PRIVATE KEY" form that readers
    // of key.pem expect; any other key fails here instead of leaving no key.
    auto* passPhrase = reinterpret_cast<const unsigned char*>(password.data());
    if (PEM_write_bio_PrivateKey_traditional(keyPem.get(), key.get(), EVP_des_ede3_cbc(), passPhrase,
                                             static_cast<int>(password.size()), nullptr, nullptr) != 1)
        throw CSSLException("Error on writing private key to PEM");
    if (!certificate || PEM_write_bio_X509(keyPem.get(), certificate.get()) != 1)
        throw CSSLException("Error on writing certificate to PEM");

    MemoryBio caPem(Created(BIO_new(BIO_s_mem())));
    const int count = chain ? sk_X509_num(chain.get()) : 0;
    for (int i = 0; i < count; ++i)
        if (PEM_write_bio_X509(caPem.get(), sk_X509_value(chain.get(), i)) != 1)
            throw CSSLException("Error on writing certificate to PEM");

    WriteFile(keyPemPath, TextOf(keyPem.get()));
    WriteFile(caPemPath, TextOf(caPem.get()));
    return count;
}

}  // namespace

void ThrowUnopenedKeyFile(const std::string& p12Path, const std::string& why)
{
    const std::string reason = " (" + why + ")";
    throw CKeyFileError("CFileBio: Ошибка при попытке открытия файла " + p12Path + " mode [rb]" + reason,
                        "Файл ключа " + PrintableName(p12Path) + " не открыт" + reason);
}

int ConvertPkcs12ToPem(const std::string& p12Path, const std::string& password, const std::string& keyPemPath,
                       const std::string& caPemPath)
{
    // Through the door: only a regular file the table takes for a key is
    // opened, never a FIFO or a terminal.
    KitEntry key;
    std::string refusal;
    std::string why;
    if (!OpenTrustedFile(p12Path, EntryName::KeyFile, &key, &refusal, &why)) {
        // The refusal's line names the file, and ends in its command.
        if (!refusal.empty()) throw CKeyFileError(refusal, refusal);
        ThrowUnopenedKeyFile(p12Path, why);
    }
    const int fd = key.Release();
    try {
        const int count = ConvertPkcs12ToPem(fd, p12Path, password, keyPemPath, caPemPath);
        close(fd);
        return count;
    } catch (...) {
        close(fd);
        throw;
    }
}

int ConvertPkcs12ToPem(int p12Fd, const std::string& p12Path, const std::string& password,
                       const std::string& keyPemPath, const std::string& caPemPath)
{
    Holder<BIO, BIO_free_all> input(Created(BIO_new_fd(p12Fd, BIO_NOCLOSE)));
    return Convert(input.get(), p12Path, password, keyPemPath, caPemPath);
}

}  // namespace sslpp
