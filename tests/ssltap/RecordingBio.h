// A filter BIO that records every completed read and write passing through
// it, in order, so a test can hand the raw TLS bytes to another dissector.
#pragma once

#include <openssl/bio.h>

#include <vector>

#include "TlsBytes.h"

namespace ssltap_test {

// The filter's steps so far (inbound: read, outbound: written).
using Recording = std::vector<FuzzStep>;

// A new filter BIO that appends to `recording`, which must outlive it; push
// it on the socket BIO with BIO_push.
BIO* NewRecordingBio(Recording* recording);

}  // namespace ssltap_test
