#include "common/printable_name.h"

#include <cstddef>
#include <cstdio>

namespace {

// The well-formed UTF-8 sequences by their first byte: the range of their
// second byte, narrower where a wider one would give an overlong form, a
// surrogate or a code point past U+10FFFF; every later byte is 0x80-0xBF.
struct CLeadByte
{
    unsigned char first;
    unsigned char last;
    unsigned char secondLow;
    unsigned char secondHigh;
    size_t length;
};

const CLeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

unsigned char ByteAt(const std::string& text, size_t at)
{
    return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence of more than one byte at
// text[at]; 0 when there is none.
size_t SequenceLength(const std::string& text, size_t at)
{
    const unsigned char lead = ByteAt(text, at);
    for (const CLeadByte& row : kLeadBytes) {
        if (lead < row.first || lead > row.last) continue;
        if (text.size() - at < row.length) return 0;
        const unsigned char second = ByteAt(text, at + 1);
        if (second < row.secondLow || second > row.secondHigh) return 0;
        for (size_t i = 2; i < row.length; ++i)
            if (ByteAt(text, at + i) < 0x80 || ByteAt(text, at + i) > 0xBF) return 0;
        return row.length;
    }
    return 0;
}

void AppendEscaped(unsigned char byte, std::string* printable)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    *printable += escaped;
}

// name as PrintableName writes it; with asText, its newlines, tabs and
// backslashes as they are.
std::string Printable(const std::string& name, bool asText)
{
    std::string printable;
    printable.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const unsigned char byte = ByteAt(name, at);
        if (byte >= 0x80) {
            const size_t length = SequenceLength(name, at);
            // U+0080 to U+009F: C2 followed by 80 to 9F.
            const bool c1 = length == 2 && byte == 0xC2 && ByteAt(name, at + 1) <= 0x9F;
            if (length == 0 || c1) {
                const size_t escapedBytes = c1 ? 2 : 1;
                for (size_t i = 0; i < escapedBytes; ++i) AppendEscaped(ByteAt(name, at + i), &printable);
                at += escapedBytes;
            } else {
                printable.append(name, at, length);
                at += length;
            }
            continue;
        }
        if (byte == '\\')
            printable += asText ? "\\" : "\\\\";
        else if (asText && (byte == '\n' || byte == '\t'))
            printable += static_cast<char>(byte);
        else if (byte == '\n')
            printable += "\\n";
        else if (byte == '\r')
            printable += "\\r";
        else if (byte == '\t')
            printable += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            AppendEscaped(byte, &printable);
        else
            printable += static_cast<char>(byte);
        ++at;
    }
    return printable;
}

}  // namespace

std::string PrintableName(const std::string& name)
{
    return Printable(name, false);
}

std::string PrintableText(const std::string& text)
{
    return Printable(text, true);
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool DecodePrintableName(const std::string& name, std::string* bytes)
{
    bytes->clear();
    bytes->reserve(name.size());
    for (size_t at = 0; at < name.size(); ++at) {
        if (name[at] != '\\') {
            *bytes += name[at];
            continue;
        }
        const char next = at + 1 < name.size() ? name[at + 1] : '\0';
        const char* simple = next == '\\'  ? "\\"
                             : next == 'n' ? "\n"
                             : next == 'r' ? "\r"
                             : next == 't' ? "\t"
                                           : nullptr;
        if (simple != nullptr) {
            *bytes += *simple;
            ++at;
            continue;
        }
        const int high = next == 'x' && at + 2 < name.size() ? HexDigit(name[at + 2]) : -1;
        const int low = high >= 0 && at + 3 < name.size() ? HexDigit(name[at + 3]) : -1;
        if (low < 0) return false;
        *bytes += static_cast<char>(high * 16 + low);
        at += 3;
    }
    return true;
}
