#include "client_certificates.h"

#include "certificate_dates.h"
#include "certificate_info.h"
#include "default_ca_certificates.h"
#include "func_trace.h"
#include "openssl_holder.h"
#include "pkcs12_to_pem.h"
#include "trusted_files.h"
#include "common/kit_entry.h"
#include "common/printable_name.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <stdsoap2.h>
#include <sys/stat.h>

#include <exception>
#include <sstream>
#include <stdexcept>

namespace loyalty {

namespace {

#define CERT_LOG(level, ...) ::ulmarsh::CLogMessage(log.GetLogger(), (level), __FILE__, __LINE__).Write(__VA_ARGS__)
#define CERT_TRACE(trace, ...)                                              \
    ::ulmarsh::CFuncTrace trace(log.GetLogger(), __FILE__, __LINE__, true); \
    trace.Enter(__VA_ARGS__)

std::string InDirectory(const std::string& directory, const char* name)
{
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

const char* AbsentIfEmpty(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Pass-phrase callback that never asks anybody.
int NoPassPhrase(char*, int, int, void*)
{
    return 0;
}

// The key file gives the terminal's key to whoever reads it and learns the
// password: one that group or others may read is said at every start, with
// the owner and mode it should have. It is still used: the site decides.
void WarnIfOthersMayRead(const ulmarsh::CLogClient& log, const std::string& p12Path, const struct stat& info)
{
    if ((info.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    CERT_LOG(ulmarsh::LOG_WAR,
             "Файл ключа %s доступен для чтения группе или другим пользователям (права 0%o): он должен "
             "принадлежать пользователю кассы, права 0600 или 0400",
             PrintableName(p12Path).c_str(), static_cast<unsigned>(info.st_mode & 07777));
}

}  // namespace

int ConvertCertificates(const ulmarsh::CLogClient& log, const std::string& profileDir, const std::string& p12Path,
                        const std::string& password, std::string& keyFile, std::string& caFile, std::string* cause,
                        EntryName keyKind)
{
    CERT_TRACE(trace, "Попытка открыть PFX файл");
    try {
        // What was opened (a link followed) is judged, and read; another
        // user's key, or one others could write, would speak for the
        // terminal, so it is refused, with its line.
        KitEntry key;
        std::string refusal;
        std::string why;
        if (!sslpp::OpenTrustedFile(p12Path, keyKind, &key, &refusal, &why)) {
            if (!refusal.empty()) throw sslpp::CKeyFileError(refusal, refusal);
            sslpp::ThrowUnopenedKeyFile(p12Path, why);
        }
        WarnIfOthersMayRead(log, p12Path, key.st);
        const std::string keyPath = InDirectory(profileDir, "key.pem");
        const std::string caPath = InDirectory(profileDir, "ca.pem");
        const int chain = sslpp::ConvertPkcs12ToPem(key.fd, p12Path, password, keyPath, caPath);
        keyFile = keyPath;
        CERT_LOG(ulmarsh::LOG_INF, "PFX успешно загружен");
        CERT_LOG(ulmarsh::LOG_INF, "Сохранен PEM файл ключей %s", PrintableName(keyPath).c_str());
        CERT_LOG(ulmarsh::LOG_INF, "Сохранен PEM файл сертификатов CA %s", PrintableName(caPath).c_str());
        if (chain > 0)
            caFile = caPath;
        else
            CERT_LOG(ulmarsh::LOG_INF, "PFX не содержит сертификатов CA: используется CertFilePath \"%s\"",
                     PrintableName(caFile).c_str());
        return 0;
    } catch (const sslpp::CKeyFileError& e) {
        CERT_LOG(ulmarsh::LOG_WAR, "%s", e.what());
        if (cause != nullptr) *cause = e.Cause();
        return -1;
    } catch (const std::exception& e) {
        CERT_LOG(ulmarsh::LOG_WAR, "%s", e.what());
        if (cause != nullptr) *cause = e.what();
        return -1;
    }
}

int SetUpTlsContext(const ulmarsh::CLogClient& log, struct soap& soap, const std::string& keyFile,
                    const std::string& password, const std::string& caFile, std::string* cause, EntryName caKind)
{
    const char* key = AbsentIfEmpty(keyFile);
    const char* passPhrase = key ? password.c_str() : nullptr;
    // The CA file is not named to the runtime: it is read below from what
    // the door opened and judged. Nor does the runtime add the system's
    // defaults, which it would parse anew for every context.
    const int result =
        soap_ssl_client_context(&soap, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION | SOAP_SSL_NO_DEFAULT_CA_PATH, key,
                                passPhrase, nullptr, nullptr, nullptr);
    if (result != SOAP_OK) return result;
    if (!sslpp::AddDefaultCaCertificates(SSL_CTX_get_cert_store(soap.ctx)))
        return soap_set_receiver_error(&soap, "SSL/TLS error", "Can't read default CA file and/or directory",
                                       SOAP_SSL_ERROR);
    std::string refused;
    if (!caFile.empty() && !sslpp::AddCaFile(SSL_CTX_get_cert_store(soap.ctx), caFile, &refused, caKind)) {
        if (cause != nullptr) *cause = refused;
        return soap_set_receiver_error(&soap, "SSL/TLS error", "Can't read CA file", SOAP_SSL_ERROR);
    }
    // The centre's certificates are checked on the kit's clock: OpenSSL's
    // own time check wraps in 2038 on 32-bit x86.
    sslpp::CheckDatesOnOwnClock(soap.ctx);
    if (key) LogCertificateFile(log, keyFile);
    // The runtime keeps the session of its last connection and offers it on
    // the next; stored in the context as well, sessions would never be
    // looked up there and would pile up with each new connection.
    SSL_CTX_set_session_cache_mode(soap.ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_set_options(soap.ctx, SSL_OP_NO_SSLv2);
    // The floor is the kit's own, not the system's default security level.
    if (SSL_CTX_set_min_proto_version(soap.ctx, TLS1_2_VERSION) != 1)
        return soap_set_receiver_error(&soap, "SSL/TLS error", "TLS 1.2 cannot be set as the lowest version",
                                       SOAP_SSL_ERROR);
    return SOAP_OK;
}

void LogCertificateFile(const ulmarsh::CLogClient& log, const std::string& path)
{
    CERT_TRACE(trace, "Информация о сертификате ключа %s", path.c_str());
    try {
        sslpp::Holder<BIO, BIO_free_all> bio(BIO_new(BIO_s_file()));
        if (!bio) throw std::runtime_error("BIO_new returns NULL");
        if (BIO_read_filename(bio.get(), path.c_str()) <= 0) throw std::runtime_error("error on BIO_read_filename");
        sslpp::Holder<X509, X509_free> certificate(PEM_read_bio_X509_AUX(bio.get(), nullptr, &NoPassPhrase, nullptr));
        if (!certificate) throw std::runtime_error("error on PEM_read_bio_X509_AUX");
        LogCertificateInfo(log, certificate.get());
    } catch (const std::exception& e) {
        CERT_LOG(ulmarsh::LOG_ERR, "%s", e.what());
    } catch (...) {
        CERT_LOG(ulmarsh::LOG_ERR, "Неизвестная ошибка");
    }
}

void LogCertificateInfo(const ulmarsh::CLogClient& log, X509* certificate)
{
    std::ostringstream text;
    sslpp::WriteCertificateInfo(certificate, text);
    ::ulmarsh::CLogMessage(log.GetLogger(), ulmarsh::LOG_INF, __FILE__, __LINE__).Log(text.str().c_str());
}

}  // namespace loyalty
