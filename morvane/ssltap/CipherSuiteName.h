// Names of the cipher suites, as protocol/key exchange/cipher/MAC.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssltap {

struct CipherSuiteEntry
{
    uint32_t number;  // the registry number; the SSL2 kinds have three bytes
    const char* name;
};

// The name of suite number; "????/????????/?????????/???" for one not known.
const char* CipherSuiteName(uint32_t number);

// Every known suite, in table order (for tests).
const CipherSuiteEntry* CipherSuiteTable(size_t& count);

}  // namespace ssltap
