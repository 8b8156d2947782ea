/*
 * Maps protocol numbers to the texts of the trace through small constant tables that Find searches
 * from the start. Lookups with a fixed fallback return pointers to string literals, which stay
 * valid for the whole run; those that put an unknown number into the text build a std::string
 * instead. Nothing here changes state, so the functions can be called in any order.
 */
#include "SslTraceNames.h"

#include <cstddef>

namespace ssltap {

namespace {

struct Name
{
    unsigned number;
    const char* name;
};

// N comes from the table itself, so adding an entry needs no other change. The first match wins,
// and `unknown` is handed back untouched, which lets callers pass nullptr to detect a miss.
template <size_t N>
const char* Find(const Name (&table)[N], unsigned number, const char* unknown)
{
    for (const Name& entry : table)
        if (entry.number == number) return entry.name;
    return unknown;
}

const Name kCompressions[] = {{0, "NULL"}, {1, "DEFLATE"}, {64, "LZS"}};

// Keyed by the minor number alone, so VersionName has to check the major number first.
const Name kVersions[] = {{0, "SSL 3.0"}, {1, "TLS 1.0"}, {2, "TLS 1.1"}, {3, "TLS 1.2"}};

// The numbers have wide gaps, up to 65281, which is why the tables are searched and not indexed.
const Name kExtensions[] = {
    {0, "server_name"},           {1, "max_fragment_length"}, {2, "client_certificate_url"}, {3, "trusted_ca_keys"},
    {4, "truncated_hmac"},        {5, "status_request"},      {10, "elliptic_curves"},       {11, "ec_point_formats"},
    {13, "signature_algorithms"}, {35, "session_ticket"},     {65281, "renegotiation_info"},
};

const Name kHashes[] = {{0, "NONE"},   {1, "MD5"},    {2, "SHA1"},  {3, "SHA224"},
                        {4, "SHA256"}, {5, "SHA384"}, {6, "SHA512"}};

const Name kSignatures[] = {{0, "ANONYMOUS"}, {1, "RSA"}, {2, "DSA"}, {3, "ECDSA"}};

const Name kHandshakeTypes[] = {
    {0, "hello_request"},        {1, "client_hello"},       {2, "server_hello"},
    {4, "new_session_ticket"},   {11, "certificate"},       {12, "server_key_exchange"},
    {13, "certificate_request"}, {14, "server_hello_done"}, {15, "certificate_verify"},
    {16, "client_key_exchange"}, {20, "finished"},
};

const Name kRecordTypes[] = {{20, "change_cipher_spec"}, {21, "alert"}, {22, "handshake"}, {23, "application_data"}};

// Carries the indent and the colon, because the description is printed right behind it on the same
// line.
const Name kAlertLevels[] = {{1, "   warning: "}, {2, "   fatal: "}};

const Name kAlerts[] = {
    {0, "close_notify"},
    {10, "unexpected_message"},
    {20, "bad_record_mac"},
    {21, "decryption_failed"},
    {22, "record_overflow"},
    {30, "decompression_failure"},
    {40, "handshake_failure"},
    {41, "no_certificate"},
    {42, "bad_certificate"},
    {43, "unsupported_certificate"},
    {44, "certificate_revoked"},
    {45, "certificate_expired"},
    {46, "certificate_unknown"},
    {47, "illegal_parameter"},
    {48, "unknown_ca"},
    {49, "access_denied"},
    {50, "decode_error"},
    {51, "decrypt_error"},
    {60, "export_restriction"},
    {70, "protocol_version"},
    {71, "insufficient_security"},
    {80, "internal_error"},
    {90, "user_canceled"},
    {100, "no_renegotiation"},
    {110, "unsupported_extension"},
    {111, "certificate_unobtainable"},
    {112, "unrecognized_name"},
    {113, "bad_certificate_status_response"},
    {114, "bad_certificate_hash_value"},
};

// Suites without encryption: their records stay readable.
const int kNullSuites[] = {0x0001, 0x0002, 0x001C, 0xC001, 0xC006, 0xC00B, 0xC010};

}  // namespace

const char* CompressionName(unsigned method)
{
    return Find(kCompressions, method, "???");
}

const char* VersionName(unsigned major, unsigned minor)
{
    // {3, 1} gives "TLS 1.0", while {2, 0} gives "TLS x.x" without a search.
    return major == 3 ? Find(kVersions, minor, "TLS x.x") : "TLS x.x";
}

std::string ExtensionName(unsigned type)
{
    const char* name = Find(kExtensions, type, nullptr);
    // 35 gives "session_ticket"; 16 is not in the table and gives "16".
    return name != nullptr ? name : std::to_string(type);
}

const char* SignatureHashName(unsigned hash)
{
    return Find(kHashes, hash, "UNKNOWN");
}

const char* SignatureAlgorithmName(unsigned signature)
{
    return Find(kSignatures, signature, "UNKNOWN");
}

const char* HandshakeTypeName(unsigned type)
{
    return Find(kHandshakeTypes, type, "unknown");
}

const char* RecordTypeName(unsigned type)
{
    return Find(kRecordTypes, type, "unknown");
}

std::string AlertLevelText(unsigned level)
{
    const char* text = Find(kAlertLevels, level, nullptr);
    // Level 3 gives "   unknown level 3: ", so the line keeps its shape for unknown levels.
    return text != nullptr ? text : "   unknown level " + std::to_string(level) + ": ";
}

std::string AlertDescriptionText(unsigned description)
{
    const char* name = Find(kAlerts, description, nullptr);
    // Ends the line that AlertLevelText began: level 2 with description 40 reads "   fatal:
    // handshake_failure".
    return name != nullptr ? std::string(name) + "\n" : "unknown alert " + std::to_string(description) + "\n";
}

bool IsNullCipherSuite(int suite)
{
    // Compares the full two-byte suite number; a suite outside the list, 0 included, gives false.
    for (int null : kNullSuites)
        if (null == suite) return true;
    return false;
}

}  // namespace ssltap
