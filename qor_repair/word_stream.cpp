#include "word_stream.h"

#include <algorithm>

#include "as_writer.h"
#include "common/write_all.h"

namespace qor_repair {

namespace {

// What the child gathers before it writes: a few pipe's worth.
const size_t kGathered = 1 << 16;
// The most digits a word's size has (ReadCount).
const size_t kSizeDigits = 9;

}  // namespace

bool WordWriter::Add(const std::string& word)
{
    m_gathered += std::to_string(word.size()) + '\n';
    m_gathered += word;
    return m_gathered.size() < kGathered || Flush();
}

bool WordWriter::Flush()
{
    if (!m_failed && WriteAll(m_fd, m_gathered) != 0) m_failed = true;
    m_gathered.clear();
    return !m_failed;
}

bool WordReader::Add(std::string_view piece)
{
    while (!m_wrong && !piece.empty()) {
        if (!m_sized) {
            // Its size first, up to its newline.
            const char c = piece.front();
            piece.remove_prefix(1);
            if (c != '\n') {
                m_pending += c;
                m_wrong = m_pending.size() > kSizeDigits;
                continue;
            }
            m_wrong = !ReadCount(m_pending, &m_size) || m_size > m_limit;
            m_pending.clear();
            m_sized = true;
        } else {
            const size_t taken = std::min(m_size - m_pending.size(), piece.size());
            m_pending.append(piece.substr(0, taken));
            piece.remove_prefix(taken);
        }
        if (!m_wrong && m_pending.size() == m_size) {
            m_heard(m_pending);
            m_pending.clear();
            m_sized = false;
        }
    }
    return !m_wrong;
}

}  // namespace qor_repair
