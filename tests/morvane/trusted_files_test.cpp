// The CA file's reading from the descriptor the door judged: what OpenSSL's
// own reading of a CA file takes (certificates and CRLs, with text around
// their blocks), and the first cause of each file it cannot take.

#include "TestCerts.h"
#include "openssl_holder.h"
#include "trusted_files.h"
#include "common/system_text.h"
#include "support/TempDir.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qor_test {
namespace {

using test_support::CTempDir;
using test_support::ReadFile;

// The PEM block of the kind (its BEGIN line's word) in text.
std::string Block(const std::string& text, const std::string& kind)
{
    const std::string begin = "-----BEGIN " + kind + "-----";
    const std::string end = "-----END " + kind + "-----\n";
    const size_t from = text.find(begin);
    const size_t to = text.find(end, from);
    return from == std::string::npos || to == std::string::npos ? "" : text.substr(from, to + end.size() - from);
}

// A CRL of the test CA, signed with its key, as PEM.
std::string TestCaCrl()
{
    BIO* certificateBio = BIO_new_file(CertFile("ca.pem").c_str(), "r");
    BIO* keyBio = BIO_new_file(CertFile("ca.key").c_str(), "r");
    X509* ca = certificateBio ? PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    X509_CRL* crl = X509_CRL_new();
    ASN1_TIME* now = ASN1_TIME_set(nullptr, 0);
    std::string pem;
    if (ca && key && crl && now && X509_CRL_set_version(crl, 1) == 1 &&
        X509_CRL_set_issuer_name(crl, X509_get_subject_name(ca)) == 1 && X509_gmtime_adj(now, 0) &&
        X509_CRL_set1_lastUpdate(crl, now) == 1 && X509_CRL_sign(crl, key, EVP_sha256()) > 0) {
        BIO* out = BIO_new(BIO_s_mem());
        if (PEM_write_bio_X509_CRL(out, crl) == 1) {
            char* data = nullptr;
            const long size = BIO_get_mem_data(out, &data);
            pem.assign(data, static_cast<size_t>(size));
        }
        BIO_free(out);
    }
    ASN1_TIME_free(now);
    X509_CRL_free(crl);
    EVP_PKEY_free(key);
    X509_free(ca);
    BIO_free(keyBio);
    BIO_free(certificateBio);
    return pem;
}

// Each CA file: the number of objects its reading leaves in a fresh store,
// or, for one it cannot take, the first cause.
TEST(CaFile, TakesWhatOpenSslTakesAndSaysWhyNot)
{
    CTempDir dir;
    const std::string ca = ReadFile(CertFile("ca.pem"));
    const std::string crl = TestCaCrl();
    ASSERT_NE("", crl);
    const std::string key = Block(ReadFile(CertFile("client.pem")), "PRIVATE KEY");
    ASSERT_NE("", key);
    const std::string noneIn = " не содержит ни сертификата, ни списка отзыва в формате PEM";
    struct Row
    {
        const char* name;
        std::string text;   // the file's; "<none>": no file at all
        int objects;        // in the store once read; -1: refused
        std::string cause;  // its end, after "Файл сертификатов CA <path>"
    };
    const Row rows[] = {
        {"one certificate", ca, 1, ""},
        // As "openssl x509 -subject -issuer" writes it.
        {"subject and issuer lines",
         "subject=CN = Test processing centre CA\nissuer=CN = Test processing centre CA\n" + ca, 1, ""},
        // As "openssl pkcs12 -nokeys" writes it.
        {"bag attributes", "Bag Attributes\n    friendlyName: centre\nsubject=/CN=x\n\nissuer=/CN=x\n" + ca, 1, ""},
        {"the same certificate twice", ca + ca, 1, ""},
        {"the centre's CA and another", ca + ReadFile(CertFile("other_ca.pem")), 2, ""},
        {"a certificate and its CA's CRL", "explanatory text\n" + ca + crl, 2, ""},
        {"a CRL alone", crl, 1, ""},
        {"empty", "", -1, noneIn},
        {"text alone", "subject=CN = Test processing centre CA\n", -1, noneIn},
        {"a private key alone", key, -1, noneIn},
        {"a block that does not read", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", -1,
         " не прочитан ("},
        {"no file", "<none>", -1, " не открыт (" + ErrnoText(ENOENT) + ")"},
    };
    int at = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "ca" + std::to_string(at++) + ".pem";
        const std::string path = dir / name;
        if (row.text != "<none>") dir.Write(name, row.text);
        sslpp::Holder<X509_STORE, X509_STORE_free> store(X509_STORE_new());
        ASSERT_TRUE(store);
        std::string cause;
        EXPECT_EQ(row.objects >= 0, sslpp::AddCaFile(store.get(), path, &cause)) << cause;
        EXPECT_EQ(0u, ERR_peek_error());
        // As OpenSSL's own reading of the file by its name.
        if (row.text != "<none>") {
            sslpp::Holder<X509_STORE, X509_STORE_free> byName(X509_STORE_new());
            EXPECT_EQ(row.objects >= 0, X509_STORE_load_file(byName.get(), path.c_str()) == 1);
            EXPECT_EQ(std::max(row.objects, 0), sk_X509_OBJECT_num(X509_STORE_get0_objects(byName.get())));
            ERR_clear_error();
        }
        if (row.objects >= 0) {
            EXPECT_EQ("", cause);
            EXPECT_EQ(row.objects, sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())));
            continue;
        }
        EXPECT_EQ(0u, cause.rfind("Файл сертификатов CA " + path + row.cause, 0)) << cause;
        EXPECT_EQ(0, sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())));
    }
}

}  // namespace
}  // namespace qor_test
