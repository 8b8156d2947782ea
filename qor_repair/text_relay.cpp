#include "text_relay.h"

#include "common/printable_name.h"
#include "common/write_all.h"

namespace qor_repair {

namespace {

// How many bytes a UTF-8 sequence starting with lead has by its first bits;
// 1 for a byte that starts none.
size_t LengthByLead(unsigned char lead)
{
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 1;
}

// Where a sequence that text ends before its last byte starts; text's size
// when it ends with none. Whether the sequence is well formed is
// PrintableText's to judge, once it is whole.
size_t CutSequence(const std::string& text)
{
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (byte >= 0x80 && byte <= 0xBF) continue;
        return LengthByLead(byte) > back ? text.size() - back : text.size();
    }
    return text.size();
}

}  // namespace

void TextRelay::Add(const char* bytes, size_t size)
{
    m_waiting.append(bytes, size);
    const size_t whole = CutSequence(m_waiting);
    Write(m_waiting.substr(0, whole));
    m_waiting.erase(0, whole);
}

void TextRelay::End()
{
    Write(m_waiting);
    m_waiting.clear();
}

void TextRelay::Write(const std::string& text)
{
    if (text.empty()) return;
    const std::string printable = PrintableText(text);
    // Root's terminal gone, the program's output has nowhere to go; it is
    // still read, so that the program is not held up by it.
    if (m_mark.empty()) {
        WriteAll(m_fd, printable);
        return;
    }
    // A newline is the one line break PrintableText leaves.
    std::string marked;
    for (const char c : printable) {
        if (m_lineStarts) marked += m_mark;
        marked += c;
        m_lineStarts = c == '\n';
    }
    WriteAll(m_fd, marked);
}

}  // namespace qor_repair
