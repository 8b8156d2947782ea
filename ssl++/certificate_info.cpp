/*
 * Streams a certificate's validity dates, then its subject and issuer names, as one line taken
 * straight from the X509 object; WriteDate replaces an unreadable date with a placeholder and goes
 * on, while WriteName throws, leaving in out whatever was written before.
 */
#include "certificate_info.h"

#include "ssl_exception.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>

#include <cstdio>
#include <ctime>

namespace sslpp {

namespace {

// Day, month and the full year: both UTCTime and GeneralizedTime are read
// whole, so dates past 2049 come out right.
void WriteDate(const ASN1_TIME* time, std::ostream& out)
{
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        out << "??:??:????";
        return;
    }
    char text[32];
    // std::tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 150 print as 01
    // and 2050.
    std::snprintf(text, sizeof text, "%02d:%02d:%04d", parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900);
    out << text;
}

void WriteName(const X509_NAME* name, std::ostream& out)
{
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        unsigned char* value = nullptr;
        // The call allocates value, freed below once it is printed. It returns a length, so zero
        // is an empty value and only a negative result is a failure.
        if (ASN1_STRING_to_UTF8(&value, X509_NAME_ENTRY_get_data(entry)) < 0)
            throw CSSLException("Ошибка ASN1_STRING_to_UTF8");
        const char* field = OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
        out << (field ? field : "?") << "=" << reinterpret_cast<const char*>(value) << " ";
        OPENSSL_free(value);
    }
}

}  // namespace

void WriteCertificateInfo(X509* certificate, std::ostream& out)
{
    out << "BeginDate=";
    WriteDate(X509_get0_notBefore(certificate), out);
    out << " EndDate=";
    WriteDate(X509_get0_notAfter(certificate), out);
    out << " SubjectName: ";
    WriteName(X509_get_subject_name(certificate), out);
    out << " IssuerName: ";
    WriteName(X509_get_issuer_name(certificate), out);
}

}  // namespace sslpp
