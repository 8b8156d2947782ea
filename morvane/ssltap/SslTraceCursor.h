// Reads the fields of one handshake message, never past its end. A field
// that does not fit is reported as a protocol error in the trace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SslTraceOutput.h"

namespace ssltap {

class SslTraceCursor {
public:
    SslTraceCursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Left() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos >= m_size; }
    const uint8_t* Here() const { return m_data + m_pos; }
    // Skips n bytes, or to the end when fewer are left.
    void Skip(size_t n) { m_pos += n < Left() ? n : Left(); }

    // A big-endian number of `bytes` bytes (1 to 4). False, with the error
    // line printed and nothing read, when fewer are left.
    bool Number(const SslTraceOutput& out, const char* field, size_t bytes, uint32_t& value);
    // The next n bytes. False, with the error line printed and nothing read,
    // when fewer are left.
    bool Bytes(const SslTraceOutput& out, const char* field, size_t n, const uint8_t*& bytes);

    // How much of a declared length n the message holds: min(n, Left()).
    size_t Fit(size_t n) const { return n < Left() ? n : Left(); }
    // The error line of a field declared with n bytes where fewer are left.
    void ReportShort(const SslTraceOutput& out, const char* field, size_t n) const;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A big-endian number of `bytes` bytes from p.
uint32_t BigEndian(const uint8_t* p, size_t bytes);

}  // namespace ssltap
