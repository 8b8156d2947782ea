// The system's default CA certificates in every TLS context the client sets
// up: all of them beside the CA file's, from one parse the contexts share.

#include "TestClient.h"
#include "client_certificates.h"
#include "openssl_holder.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qor_test {
namespace {

using Entries = sslpp::Holder<STACK_OF(X509_INFO), sslpp::FreeX509Infos>;

// The certificates of the PEM file at path, parsed afresh.
Entries ReadPem(const std::string& path)
{
    sslpp::Holder<BIO, BIO_free_all> input(BIO_new_file(path.c_str(), "r"));
    return Entries(input ? PEM_X509_INFO_read_bio(input.get(), nullptr, nullptr, nullptr) : nullptr);
}

std::vector<const X509*> CertificatesOf(const Entries& entries)
{
    std::vector<const X509*> found;
    for (int i = 0; i < sk_X509_INFO_num(entries.get()); ++i)
        if (const X509* certificate = sk_X509_INFO_value(entries.get(), i)->x509) found.push_back(certificate);
    return found;
}

// The object of the store equal to wanted, or none.
const X509* Held(SSL_CTX* context, const X509* wanted)
{
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(context));
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        const X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        if (certificate != nullptr && X509_cmp(certificate, wanted) == 0) return certificate;
    }
    return nullptr;
}

class DefaultCaCertificatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* path = X509_get_default_cert_file();
        struct stat st;
        if (stat(path, &st) != 0) GTEST_SKIP() << "the system's default CA file " << path << " is not on this machine";
        defaults_ = ReadPem(path);
        ASSERT_TRUE(defaults_) << path << " does not read";
        ASSERT_FALSE(CertificatesOf(defaults_).empty()) << path << " holds no certificate";
    }

    // A client set up as the client object sets one up, with the test CA.
    static void SetUpClient(CTestClientHolder& client)
    {
        ASSERT_EQ(loyalty::SetUpTlsContext(*client, *client, CertFile("client.pem"), "", CertFile("ca.pem")), 0);
    }

    Entries defaults_;
};

TEST_F(DefaultCaCertificatesTest, AContextHoldsItsCaFileAndEveryDefaultCertificate)
{
    CTestClientHolder client;
    SetUpClient(client);
    const Entries ca = ReadPem(CertFile("ca.pem"));
    ASSERT_FALSE(CertificatesOf(ca).empty());
    for (const X509* certificate : CertificatesOf(ca)) EXPECT_NE(Held(client->ctx, certificate), nullptr);
    int missing = 0;
    for (const X509* certificate : CertificatesOf(defaults_))
        if (Held(client->ctx, certificate) == nullptr) ++missing;
    EXPECT_EQ(missing, 0) << "of " << CertificatesOf(defaults_).size() << " default certificates";
}

// Contexts set up at once, each in its thread, hold the very same objects:
// the file was parsed once.
TEST_F(DefaultCaCertificatesTest, ContextsSetUpAtOnceShareOneParse)
{
    std::vector<std::unique_ptr<CTestClientHolder>> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<CTestClientHolder>());
    std::vector<std::thread> threads;
    for (const auto& client : clients) threads.emplace_back([&client] { SetUpClient(*client); });
    for (std::thread& thread : threads) thread.join();
    int unshared = 0;
    for (const X509* certificate : CertificatesOf(defaults_)) {
        const X509* first = Held((*clients.front())->ctx, certificate);
        ASSERT_NE(first, nullptr);
        for (const auto& client : clients)
            if (Held((*client)->ctx, certificate) != first) ++unshared;
    }
    EXPECT_EQ(unshared, 0) << "certificates held as objects of their own, of " << CertificatesOf(defaults_).size()
                           << " in " << clients.size() << " contexts";
}

}  // namespace
}  // namespace qor_test
