// The extension list of a hello message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SslTraceCursor.h"
#include "SslTraceOutput.h"

namespace ssltap {

// Prints the extension list at the cursor: each extension's type and length,
// then the signature-algorithm pairs of signature_algorithms and a hex dump
// of any other. False, after the error line, when a length runs past the
// message.
bool SslTraceExtensions(const SslTraceOutput& out, SslTraceCursor& c);

// Prints a signature_algorithms list (its 2-byte length, then hash and
// signature byte pairs) as "hash/signature" lines. False, after the error
// line, when the list runs past the n bytes.
bool SslTraceSignatureAlgorithms(const SslTraceOutput& out, const uint8_t* data, size_t n);

}  // namespace ssltap
