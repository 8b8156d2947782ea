// One direction of a connection as the decoder sees it: the bytes that wait
// for the rest of their record, the handshake message that waits for the rest
// of its bytes, and what the handshake taught about later records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "SslTraceOutput.h"

namespace ssltap {

enum class SslTraceDirection
{
    Inbound,
    Outbound
};

class SslTraceStream
{
public:
    // Bytes received and not yet decoded.
    size_t Pending() const { return m_size; }

    // Keeps a copy of n bytes after those pending.
    void Append(const uint8_t* data, size_t n);
    // Moves the first n pending bytes to `to`. False, with the failed check
    // reported and nothing pending any more, when the blocks do not hold them.
    bool Read(const SslTraceOutput& out, uint8_t* to, size_t n);
    // Puts n bytes back in front of those pending (a record header whose
    // body has not arrived yet).
    void PutBack(const uint8_t* data, size_t n);
    // Forgets everything: a new connection starts.
    void Reset();

    // Set by a change-cipher-spec of a cipher that hides the records.
    bool encrypted = false;
    // The start of a handshake message whose end is still to come; never
    // longer than the message declares.
    std::vector<uint8_t> message;
    // Bytes at the end of each record that belong to its MAC; 0 until known.
    size_t macLength = 0;

private:
    struct Block
    {
        std::vector<uint8_t> bytes;
        size_t offset = 0;  // bytes already read
    };

    // The pending count must match the blocks; resynchronises when not.
    void CheckCount(const SslTraceOutput& out);

    std::deque<Block> m_blocks;  // in arrival order
    size_t m_size = 0;           // unread bytes in m_blocks
};

}  // namespace ssltap
