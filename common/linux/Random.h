#pragma once

#include <cstdint>

// Random bytes from the crypto library's generator. The first CRandom built in
// a module adds the current time to the generator's seed once.
class CRandom
{
public:
    CRandom();

    // Fills length bytes of buffer. The last error becomes 0 on success, -1 when
    // the generator failed (the buffer then holds whatever it left there).
    void GetBytes(void* buffer, int length);
    // Eight random bytes as one value; -1 when the draw failed (see
    // GetLastError). The bytes come from a block the calling thread drew
    // ahead: each draw of the generator costs some thousands of
    // instructions, and every operation's identifier takes a value. A
    // forked child draws a block of its own.
    int64_t GetInt64();
    // Fills length bytes of buffer with letters 'a' to 'z' (no terminating 0).
    // Returns 0, or -1 when the draw failed.
    int GetLowercase(unsigned char* buffer, int length);
    // 0 after a successful draw, -1 after a failed one.
    int GetLastError() const { return m_lastError; }

private:
    int m_lastError;
};
