// Reads the fields of one handshake message, never past its end. A field
// that does not fit is reported as a protocol error in the trace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SslTraceOutput.h"

namespace ssltap {

class SslTraceCursor
{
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

    // A field of `declared` bytes that starts here: `show` gets the part the
    // message holds (bytes, count), then the field's error line follows when
    // that is less. Skips the field; false when it was cut.
    template <class Show>
    bool Field(const SslTraceOutput& out, const char* field, size_t declared, Show show)
    {
        const size_t fit = Fit(declared);
        show(Here(), fit);
        const bool ok = fit == declared;
        if (!ok) ReportShort(out, field, declared);
        Skip(fit);
        return ok;
    }

    // A list of `declared` bytes that starts here: `entry` reads one entry
    // from a cursor over the part of the list the message holds and returns
    // the bytes the entry declares (its own length field included), or -1
    // after printing why it cannot go on. The walk ends with the declared
    // bytes or with the message; a list the message cuts gets its error line.
    // Skips the list; false after any error.
    template <class Entry>
    bool Walk(const SslTraceOutput& out, const char* field, size_t declared, Entry entry)
    {
        const size_t fit = Fit(declared);
        SslTraceCursor list(Here(), fit);
        bool ok = true;
        long remaining = static_cast<long>(declared);
        while (remaining > 0 && !list.AtEnd()) {
            const long taken = entry(list);
            if (taken < 0) {
                ok = false;
                break;
            }
            remaining -= taken;
        }
        if (ok && fit < declared) {
            ReportShort(out, field, declared);
            ok = false;
        }
        Skip(fit);
        return ok;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A big-endian number of `bytes` bytes from p.
uint32_t BigEndian(const uint8_t* p, size_t bytes);

}  // namespace ssltap
