/*
 * Joins up to five pieces into one line: got 3, held 8 and needed 5 print "(3 bytes, making 8 of
 * 5, with 3 left over)".
 */
#include "SslTracePartial.h"

namespace ssltap {

void SslTracePartial(const SslTraceOutput& out, size_t got, size_t held, size_t needed)
{
    out.Print("(%u bytes", static_cast<unsigned>(got));
    if (got < held) out.Print(", making %u", static_cast<unsigned>(held));
    out.Print(" of %u", static_cast<unsigned>(needed));
    if (held > needed) out.Print(", with %u left over", static_cast<unsigned>(held - needed));
    out.Print(")\n");
}

}  // namespace ssltap
