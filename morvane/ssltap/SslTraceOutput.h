// Where the TLS trace decoder sends its text and its failed checks. Plain
// C++: the decoder knows neither the framework nor OpenSSL, so tests and the
// fuzz target drive it directly.
#pragma once

#include <cstddef>

namespace ssltap {

struct SslTraceOutput
{
    // Receives one formatted piece of the trace (at most kPieceSize - 1
    // characters); pieces are parts of lines, lines end with a line feed.
    using PrintFunction = void (*)(void* arg, const char* piece);
    // Receives a failed internal check: its expression and source position.
    using AssertFunction = void (*)(void* arg, const char* expression, const char* file, int line);

    static constexpr size_t kPieceSize = 1024;

    PrintFunction print = nullptr;
    AssertFunction assertion = nullptr;
    void* arg = nullptr;   // handed to both functions
    bool verbose = false;  // adds hex dumps
    int cipherSuite = 0;   // from the last ServerHello; 0 when none

    // Formats one piece into kPieceSize bytes (longer text is cut) and hands
    // it to print; nothing without a print function.
    void Print(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Reports a failed check through the assertion function; returns ok, so
    // callers can go on or give up as suits them.
    bool Check(bool ok, const char* expression, const char* file, int line) const;
};

}  // namespace ssltap

// A check whose failure is reported with the given expression text.
#define SSLTAP_CHECK(out, ok, expression) (out).Check((ok), (expression), __FILE__, __LINE__)
