// The client certificate's way from the configured PKCS#12 file into the
// SOAP context's TLS set-up, and its description in the client's log.
#pragma once

#include "log_client.h"

#include <openssl/x509.h>

#include <string>

#include "common/foreign_entry.h"

struct soap;

namespace loyalty {

// Converts the PKCS#12 file p12Path (password) into "key.pem" and "ca.pem"
// in profileDir (an empty one gives relative names), traced "Попытка
// открыть PFX файл". On success keyFile becomes the key file's path and,
// when the file carried a chain, caFile the chain's path (without one caFile
// stays as given: OpenSSL refuses an empty CA file); INF lines name both
// files; 0. On failure the text of the failure is logged at WAR, *cause
// (when given) is the first cause as a site reads it, keyFile and caFile
// stay as given and earlier files are untouched; -1. A p12Path that
// group or others may read is used all the same, with a WAR line naming it
// and its mode; one they may write, or another user's, is refused with the
// door's line (sslpp::OpenTrustedFile). keyKind is p12Path's: the key file
// root's settings name (EntryName::KeyFile), or the one the user's own
// settings chose (UsersKeyFile), whose refusal gives no command for a file
// of root's.
int ConvertCertificates(const ulmarsh::CLogClient& log, const std::string& profileDir, const std::string& p12Path,
                        const std::string& password, std::string& keyFile, std::string& caFile,
                        std::string* cause = nullptr, EntryName keyKind = EntryName::KeyFile);

// Sets up the context's TLS client side: the server's certificate checked
// against caFile and the system's default certificates (their file parsed
// once per process: sslpp::AddDefaultCaCertificates) and its host name, the
// client key and certificate from keyFile opened with password. Empty texts
// are passed as absent, except that a key file always comes with a password
// ("" when none is set) so that OpenSSL never asks on a terminal: an
// encrypted key then simply fails. caFile is opened once, judged and read
// from that descriptor (sslpp::AddCaFile): one that the door refuses (another
// user's, or one group or others may write) or that holds no certificate
// fails the set-up, *cause (when given) then the first cause as a site reads
// it. Sessions are kept for resumption (the runtime's own copy of the last
// one; the context stores none), SSL version 2 is refused and TLS 1.2 is the
// lowest version spoken. Returns the gSOAP result (0, or the error whose
// fault texts say why); the certificate of keyFile is logged after success.
// caKind is caFile's: the CA file root's settings name (EntryName::CaFile)
// or the user's own settings chose (UsersCaFile), root's alone either way,
// or the chain written from the user's key file (EntryName::KeyFile).
int SetUpTlsContext(const ulmarsh::CLogClient& log, struct soap& soap, const std::string& keyFile,
                    const std::string& password, const std::string& caFile, std::string* cause = nullptr,
                    EntryName caKind = EntryName::CaFile);

// Logs the description of the first certificate of the PEM file path at INF,
// traced "Информация о сертификате ключа %s"; a file without certificate is
// logged at ERR. Never fails.
void LogCertificateFile(const ulmarsh::CLogClient& log, const std::string& path);
// Logs WriteCertificateInfo's text of certificate at INF.
void LogCertificateInfo(const ulmarsh::CLogClient& log, X509* certificate);

}  // namespace loyalty
