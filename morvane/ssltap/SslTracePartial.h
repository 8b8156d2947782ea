// The progress line of a record: what this read brought, what is held and
// what the record needs.
#pragma once

#include <cstddef>

#include "SslTraceOutput.h"

namespace ssltap {

// "(%u bytes", ", making %u" when held > got, " of %u", ", with %u left
// over" when held > needed, ")\n".
void SslTracePartial(const SslTraceOutput& out, size_t got, size_t held, size_t needed);

}  // namespace ssltap
