/*
 * Keeps unread bytes in a queue of blocks, each with its own read offset, so that a record can be
 * gathered from several socket reads. m_size mirrors the unread total, so whatever changes the
 * queue must change it too; Read recounts the blocks after copying.
 */
#include "SslTraceStream.h"

#include <algorithm>
#include <cstring>

namespace ssltap {

void SslTraceStream::Append(const uint8_t* data, size_t n)
{
    if (n == 0) return;
    m_blocks.push_back(Block{std::vector<uint8_t>(data, data + n), 0});
    m_size += n;
}

bool SslTraceStream::Read(const SslTraceOutput& out, uint8_t* to, size_t n)
{
    if (!SSLTAP_CHECK(out, m_size >= n, "s->size >= (int)recordLen")) {
        Reset();
        return false;
    }
    size_t copied = 0;
    while (copied < n) {
        if (!SSLTAP_CHECK(out, !m_blocks.empty(), "s->first")) break;
        Block& db = m_blocks.front();
        // A read may span blocks: 5 bytes from blocks with 2 and 10 unread take 2, then 3.
        const size_t take = std::min(n - copied, db.bytes.size() - db.offset);
        std::memcpy(to + copied, db.bytes.data() + db.offset, take);
        db.offset += take;
        copied += take;
        if (db.offset >= db.bytes.size()) m_blocks.pop_front();
    }
    m_size -= copied;
    CheckCount(out);
    if (copied == n) return true;
    // The blocks held less than was asked, so the place in the record sequence is lost.
    Reset();
    return false;
}

void SslTraceStream::PutBack(const uint8_t* data, size_t n)
{
    if (n == 0) return;
    m_blocks.push_front(Block{std::vector<uint8_t>(data, data + n), 0});
    m_size += n;
}

void SslTraceStream::Reset()
{
    m_blocks.clear();
    m_size = 0;
    encrypted = false;
    message.clear();
    message.shrink_to_fit();
    macLength = 0;
}

void SslTraceStream::CheckCount(const SslTraceOutput& out)
{
    size_t i = 0;
    for (const Block& db : m_blocks) i += db.bytes.size() - db.offset;
    if (!SSLTAP_CHECK(out, m_size == i, "dbl->size == i")) m_size = i;
}

}  // namespace ssltap
