// Names of the protocol's numbers as the trace prints them.
#pragma once

#include <string>

namespace ssltap {

// 0 "NULL", 1 "DEFLATE", 64 "LZS", other "???".
const char* CompressionName(unsigned method);
// "SSL 3.0", "TLS 1.0" to "TLS 1.2"; anything else "TLS x.x".
const char* VersionName(unsigned major, unsigned minor);
// A hello extension's name, or its number in decimal.
std::string ExtensionName(unsigned type);
// The two halves of a signature-algorithm pair; "UNKNOWN" when not known.
const char* SignatureHashName(unsigned hash);
const char* SignatureAlgorithmName(unsigned signature);
// Handshake message and record types; "unknown" when not known.
const char* HandshakeTypeName(unsigned type);
const char* RecordTypeName(unsigned type);
// An alert's level as its line's lead-in ("   fatal: ") and its description
// as the rest of the line, line feed included.
std::string AlertLevelText(unsigned level);
std::string AlertDescriptionText(unsigned description);
// Whether records after a change-cipher-spec of suite stay readable.
bool IsNullCipherSuite(int suite);

}  // namespace ssltap
