#include "certificate_dates.h"

#include <openssl/asn1.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <ctime>

#include "common/civil_time.h"
#include "common/wall_clock.h"

namespace sslpp {

namespace {

// The moment of an ASN1 time (UTC) in 64 bits; false when it cannot be read.
bool SecondsOf(const ASN1_TIME* time, std::int64_t* seconds)
{
    std::tm utc{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &utc) != 1) return false;
    *seconds = civil::SecondsFromFields(utc.tm_year + 1900LL, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                        utc.tm_sec);
    return true;
}

// Called by OpenSSL for each certificate of the chain once its own checks
// (without the time) are done: ok says how they went.
int VerifyWithOwnClock(int ok, X509_STORE_CTX* store)
{
    if (ok != 1) return ok;
    const X509* certificate = X509_STORE_CTX_get_current_cert(store);
    if (certificate == nullptr) return ok;
    const int error = CertificateDateError(certificate, wall_clock::NowSeconds());
    if (error == X509_V_OK) return ok;
    X509_STORE_CTX_set_error(store, error);
    return 0;
}

}  // namespace

int CertificateDateError(const X509* certificate, std::int64_t now)
{
    std::int64_t notBefore = 0;
    std::int64_t notAfter = 0;
    if (!SecondsOf(X509_get0_notBefore(certificate), &notBefore)) return X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD;
    if (now < notBefore) return X509_V_ERR_CERT_NOT_YET_VALID;
    if (!SecondsOf(X509_get0_notAfter(certificate), &notAfter)) return X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD;
    if (now > notAfter) return X509_V_ERR_CERT_HAS_EXPIRED;
    return X509_V_OK;
}

void CheckDatesOnOwnClock(SSL_CTX* ctx)
{
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_NO_CHECK_TIME);
    SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), &VerifyWithOwnClock);
}

}  // namespace sslpp
