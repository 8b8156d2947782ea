/*
 * Formats trace pieces and passes them, like failed checks, to the object's callbacks; a null
 * callback drops them.
 */
#include "SslTraceOutput.h"

#include <cstdarg>
#include <cstdio>

namespace ssltap {

void SslTraceOutput::Print(const char* format, ...) const
{
    if (print == nullptr) return;
    // Longer text is cut to this size by vsnprintf. The buffer ends with the call, so a callback
    // must copy what it keeps.
    char piece[kPieceSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0) return;
    print(arg, piece);
}

bool SslTraceOutput::Check(bool ok, const char* expression, const char* file, int line) const
{
    if (!ok && assertion != nullptr) assertion(arg, expression, file, line);
    return ok;
}

}  // namespace ssltap
