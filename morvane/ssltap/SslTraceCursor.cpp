/*
 * Takes numbers and byte runs off a message one after another: Number goes through Bytes, so one
 * length check covers both.
 */
#include "SslTraceCursor.h"

namespace ssltap {

uint32_t BigEndian(const uint8_t* p, size_t bytes)
{
    uint32_t value = 0;
    // Bytes 01 02 give 0x0102, which is 258; beyond four bytes the first ones would be shifted
    // out.
    for (size_t i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

bool SslTraceCursor::Number(const SslTraceOutput& out, const char* field, size_t bytes, uint32_t& value)
{
    const uint8_t* p = nullptr;
    if (!Bytes(out, field, bytes, p)) return false;
    value = BigEndian(p, bytes);
    return true;
}

bool SslTraceCursor::Bytes(const SslTraceOutput& out, const char* field, size_t n, const uint8_t*& bytes)
{
    // Comparing with Left() instead of adding n to the position keeps a large n from wrapping.
    if (n > Left()) {
        ReportShort(out, field, n);
        return false;
    }
    // The caller gets a pointer into the message, not a copy.
    bytes = Here();
    m_pos += n;
    return true;
}

void SslTraceCursor::ReportShort(const SslTraceOutput& out, const char* field, size_t n) const
{
    out.Print("*error in protocol - %s needs %u bytes, %u left in the message*\n", field, static_cast<unsigned>(n),
              static_cast<unsigned>(Left()));
}

}  // namespace ssltap
