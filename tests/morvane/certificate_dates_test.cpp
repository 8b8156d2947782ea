// The centre's certificate dates as the client checks them, on the kit's
// 64-bit clock: the test CA's own dates, and 2040, which the test
// certificates outlive.
#include "certificate_dates.h"

#include <openssl/asn1.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "TestCerts.h"

namespace {

using qor_test::CertFile;

// Checks CertificateDateError on both sides of each end of the test CA's validity and at two later
// moments inside it, with SecondsOf turning the certificate's own dates into seconds since 1970.
std::int64_t SecondsOf(const ASN1_TIME* time)
{
    std::tm utc{};
    EXPECT_EQ(1, ASN1_TIME_to_tm(time, &utc));
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    return static_cast<std::int64_t>(timegm(&utc));
}

TEST(CertificateDates, CheckedOnTheKitsClockFromBeforeToAfterTheValidity)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(CertFile("ca.pem").c_str(), "r"), &std::fclose);
    ASSERT_TRUE(file);
    std::unique_ptr<X509, void (*)(X509*)> ca(PEM_read_X509(file.get(), nullptr, nullptr, nullptr), &X509_free);
    ASSERT_TRUE(ca);
    const std::int64_t notBefore = SecondsOf(X509_get0_notBefore(ca.get()));
    const std::int64_t notAfter = SecondsOf(X509_get0_notAfter(ca.get()));
    // Both ends belong to the validity, so the error starts one second outside. 2147483648 is
    // 2^31, one more than a signed 32-bit clock can hold.
    const struct
    {
        const char* what;
        std::int64_t now;
        int error;
    } rows[] = {
        {"a second before", notBefore - 1, X509_V_ERR_CERT_NOT_YET_VALID},
        {"its first second", notBefore, X509_V_OK},
        {"2038-01-19 03:14:08 UTC", 2147483648LL, X509_V_OK},
        {"2040-06-01 12:00 UTC", 2222164800LL, X509_V_OK},
        {"its last second", notAfter, X509_V_OK},
        {"a second after", notAfter + 1, X509_V_ERR_CERT_HAS_EXPIRED},
    };
    for (const auto& row : rows) EXPECT_EQ(row.error, sslpp::CertificateDateError(ca.get(), row.now)) << row.what;
}

}  // namespace
