#include "common/printable_name.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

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

// The characters that change how a line looks without a glyph of their own:
// the bidirectional marks, embeddings, overrides and isolates, which can
// show a name's bytes in another order (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069); the zero-width characters and the invisible
// format characters beside them (U+200B to U+200D, U+2060 to U+2065, U+206A
// to U+206F, U+FEFF); and the line and paragraph separators (U+2028,
// U+2029), which some viewers break a line at.
struct CHiddenRange
{
    unsigned first;
    unsigned last;
};

const CHiddenRange kHiddenRanges[] = {
    {0x061C, 0x061C}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF},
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

// The code point of the well-formed sequence of length bytes at text[at].
unsigned CodePoint(const std::string& text, size_t at, size_t length)
{
    const unsigned leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    unsigned point = ByteAt(text, at) & leadBits[length];
    for (size_t i = 1; i < length; ++i) point = (point << 6) | (ByteAt(text, at + i) & 0x3F);
    return point;
}

// Whether the well-formed sequence of length bytes at text[at] is a C1
// control (U+0080 to U+009F) or a character of kHiddenRanges: written as
// the escapes of its bytes.
bool IsEscapedCharacter(const std::string& text, size_t at, size_t length)
{
    const unsigned point = CodePoint(text, at, length);
    if (point <= 0x9F) return true;
    for (const CHiddenRange& range : kHiddenRanges)
        if (point >= range.first && point <= range.last) return true;
    return false;
}

void AppendEscaped(unsigned char byte, std::string* printable)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    *printable += escaped;
}

// What a printable form keeps as it is of the bytes PrintableName escapes.
enum class Kept
{
    Nothing,              // PrintableName
    LinesAndBackslashes,  // PrintableText
    Backslashes           // PrintableLine
};

// Whether printable ends in a word a line puts before its command ("then
// run:", "выполните:"): a name's colon after it is escaped, so that the
// first such word on a line is always the one before the command the kit
// made, never one a user put in a name.
bool EndsInCommandLead(const std::string& printable)
{
    static const char* const kLeads[] = {"выполните", "Выполните", "ВЫПОЛНИТЕ"};
    const size_t size = printable.size();
    if (size >= 3) {
        std::string last = printable.substr(size - 3);
        for (char& c : last) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (last == "run") return true;
    }
    for (const char* lead : kLeads) {
        const size_t length = std::strlen(lead);
        if (size >= length && printable.compare(size - length, length, lead) == 0) return true;
    }
    return false;
}

// name as PrintableName writes it, but what kept says as it is.
std::string Printable(const std::string& name, Kept kept)
{
    const bool asText = kept == Kept::LinesAndBackslashes;
    std::string printable;
    printable.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const unsigned char byte = ByteAt(name, at);
        if (byte >= 0x80) {
            const size_t length = SequenceLength(name, at);
            const bool escaped = length != 0 && IsEscapedCharacter(name, at, length);
            if (length == 0 || escaped) {
                const size_t escapedBytes = escaped ? length : 1;
                for (size_t i = 0; i < escapedBytes; ++i) AppendEscaped(ByteAt(name, at + i), &printable);
                at += escapedBytes;
            } else {
                printable.append(name, at, length);
                at += length;
            }
            continue;
        }
        if (byte == '\\')
            printable += kept == Kept::Nothing ? "\\\\" : "\\";
        else if (asText && (byte == '\n' || byte == '\t'))
            printable += static_cast<char>(byte);
        else if (byte == '\n')
            printable += "\\n";
        else if (byte == '\r')
            printable += "\\r";
        else if (byte == '\t')
            printable += "\\t";
        else if (byte < 0x20 || byte == 0x7f || (byte == ':' && kept == Kept::Nothing && EndsInCommandLead(printable)))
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
    return Printable(name, Kept::Nothing);
}

std::string PrintableText(const std::string& text)
{
    return Printable(text, Kept::LinesAndBackslashes);
}

std::string PrintableLine(const std::string& line)
{
    return Printable(line, Kept::Backslashes);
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
