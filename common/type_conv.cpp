/*
 * Converts text between wide strings, UTF-8 and named character sets, and turns numbers and bytes
 * into text and back. Conversions that name a character set go through CIconvHelper with wide text
 * as the middle form, while EncodeUtf8 and DecodeUtf8 do the bits by hand, take sequences of up to
 * six bytes and put '?' for what they cannot carry. The number readers answer 0 for text that does
 * not read. Nothing here keeps changing state between calls.
 */
#include "common/type_conv.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdarg>
#include <cstdio>

namespace {
// This describes wchar_t as it lies in memory, four bytes with the lowest first; on a platform
// where it differs, every conversion through it would garble.
const char* const kWide = "UCS-4LE";
const char* const kUtf8 = "UTF-8";

// Smallest value each sequence length may carry; less is an overlong form.
const uint32_t kMinValue[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// Length of the sequence a lead byte starts (0 for a continuation byte, 0xFE
// and 0xFF), with the mask of its own value bits.
int SequenceLength(unsigned char lead, unsigned char& mask)
{
    // Each test matches the fixed high bits of a lead byte and the mask keeps the rest: 0xE2 &
    // 0xF0 is 0xE0, so the length is 3 and the value bits are 0x02.
    if (lead < 0x80) {
        mask = 0x7F;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        mask = 0x1F;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        mask = 0x0F;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        mask = 0x07;
        return 4;
    }
    if ((lead & 0xFC) == 0xF8) {
        mask = 0x03;
        return 5;
    }
    if ((lead & 0xFE) == 0xFC) {
        mask = 0x01;
        return 6;
    }
    return 0;
}

// What printf would write for format; the attribute lets the compiler check
// each caller's literal format against its arguments.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a terminating 0, so there is room for one more byte, cut off
        // afterwards: 1.5 by "%f" is 8 characters written into 9. A negative length, an error,
        // leaves the text empty.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

// sscanf over text, checked against its arguments as Format is.
int Scan(const std::string& text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// Gives the number of fields read, or a negative EOF when the text ends before the first, so
// callers compare with the exact count they want.
int Scan(const std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int read = std::vsscanf(text.c_str(), format, args);
    va_end(args);
    return read;
}

template <int (*Convert)(int)>
std::string MapBytes(const char* text)
{
    std::string result;
    if (!text) return result;
    // The cast to unsigned char is needed because tolower and toupper are undefined for negative
    // values other than EOF, which bytes above 0x7F would be where char is signed. Bytes are
    // mapped singly, by the C locale.
    for (; *text; ++text) result += static_cast<char>(Convert(static_cast<unsigned char>(*text)));
    return result;
}
}  // namespace

std::string WideToCharset(const std::wstring& text, const char* charset)
{
    return CIconvHelper(kWide, charset).Convert(text);
}

std::wstring CharsetToWide(const std::string& text, const char* charset)
{
    return CIconvHelper(charset, kWide).Convert(text);
}

std::string CharsetToUtf8(const std::string& text, const char* charset)
{
    // The last step is EncodeUtf8 rather than iconv, so it cannot fail: a value it cannot write
    // becomes '?'.
    std::string result;
    EncodeUtf8(CharsetToWide(text, charset), result);
    return result;
}

std::string Utf8ToCharset(const std::string& text, const char* charset)
{
    // The text passes as a C string, so it is read up to its first 0 byte.
    return WideToCharset(Utf8ToWide(text.c_str()), charset);
}

std::string WideToUtf8(const wchar_t* text)
{
    if (!text) return std::string();
    return CIconvHelper(kWide, kUtf8).Convert(std::wstring(text));
}

std::wstring Utf8ToWide(const char* text)
{
    if (!text) return std::wstring();
    return CIconvHelper(kUtf8, kWide).Convert(std::string(text));
}

// Appends to out without clearing it. Surrogates and values above 0x10FFFF are written like any
// other, so the result may hold sequences that strict UTF-8 readers refuse.
void EncodeUtf8(const std::wstring& text, std::string& out)
{
    for (wchar_t character : text) {
        const uint32_t v = static_cast<uint32_t>(character);
        if (v < 0x80) {
            out += static_cast<char>(v);
            continue;
        }
        // Six bytes carry 31 bits at most; a negative wchar_t also ends up here after the cast.
        if (v > 0x7FFFFFFF) {
            out += '?';
            continue;
        }
        int count;
        unsigned char lead;
        if (v <= 0x7FF) {
            count = 2;
            lead = 0xC0;
        } else if (v <= 0xFFFF) {
            count = 3;
            lead = 0xE0;
        } else if (v <= 0x1FFFFF) {
            count = 4;
            lead = 0xF0;
        } else if (v <= 0x3FFFFFF) {
            count = 5;
            lead = 0xF8;
        } else {
            count = 6;
            lead = 0xFC;
        }
        // The lead byte takes the top bits and each later byte six more. 0x20AC has count 3: 0xE0
        // | 2 gives 0xE2, then shifts 6 and 0 give 0x82 and 0xAC.
        out += static_cast<char>(lead | (v >> (6 * (count - 1))));
        for (int shift = 6 * (count - 2); shift >= 0; shift -= 6)
            out += static_cast<char>(0x80 | ((v >> shift) & 0x3F));
    }
}

void DecodeUtf8(const std::string& text, std::wstring& out)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        unsigned char mask = 0;
        const int length = SequenceLength(lead, mask);
        if (length == 0) {
            out += L'?';
            ++i;
            continue;
        }
        uint32_t value = lead & mask;
        size_t next = i + 1;
        int have = 1;
        while (have < length && next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            value = (value << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
            ++next;
            ++have;
        }
        // An unfinished last character is dropped without a '?', and what was decoded before it
        // stays in out.
        if (have < length && next >= text.size()) return;  // the text ends inside the character
        // The bytes 0xC0 0x80 give value 0, below the 0x80 that two bytes must reach, so they
        // become one '?'.
        if (have < length || value < kMinValue[length])
            out += L'?';  // cut short by a new lead byte, or overlong
        else
            out += static_cast<wchar_t>(value);
        // The byte that broke a sequence has not been consumed and is decoded afresh: 0xE2 0x41
        // gives '?' and then 'A'.
        i = next;
    }
}

int Utf8Length(const unsigned char* text, int maxBytes)
{
    if (!text) return 0;
    int budget = maxBytes < 0 ? 0x7FFFFFFF : maxBytes;
    int count = 0;
    while (budget > 0 && *text != 0) {
        int length = 0;
        // Counts the leading one bits, 3 for 0xE2 and none for ASCII. A stray continuation byte
        // gives 1, so it counts as a character.
        for (unsigned char bits = *text; bits & 0x80; bits = static_cast<unsigned char>(bits << 1)) ++length;
        if (length == 0) length = 1;
        // Counted before its bytes are stepped over, so a character cut by the budget still
        // counts: two three-byte characters with maxBytes 4 give 2.
        ++count;
        // Step over the sequence byte by byte: a truncated one must not carry
        // us past the terminating 0.
        ++text;
        --budget;
        for (int k = 1; k < length && budget > 0 && *text != 0; ++k) {
            ++text;
            --budget;
        }
    }
    return count;
}

namespace {

// The decimal text of an integer, as "%d" and "%lld" write it: objects' forms
// write several for every operation, and printf's machinery costs ten times
// the digits.
template <typename Integer>
std::string DecimalText(Integer value)
{
    // The longest value, the lowest 64-bit one, takes 20 characters with its sign. to_chars writes
    // no terminating 0, so the end comes from its result.
    char buffer[24];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end.ptr);
}

}  // namespace

std::string Int64ToString(const long long& value)
{
    return DecimalText(value);
}

std::string IntToString(const int& value)
{
    return DecimalText(value);
}

std::string DoubleToString(const double& value)
{
    // Six decimals are kept, so 0.0000001 becomes "0.000000"; the decimal point is the C locale's.
    return Format("%f", value);
}

std::string CharToString(int character)
{
    // Only the low eight bits are kept, and 0 gives a string of one 0 byte, not an empty one.
    return std::string(1, static_cast<char>(character));
}

long long StringToInt64(const std::string& text)
{
    long long value = 0;
    // Leading blanks are skipped and what follows the number is ignored, so "12abc" gives 12. A
    // result of 0 may mean "0" or no number, and the number must fit the type.
    return Scan(text, "%lld", &value) == 1 ? value : 0;
}

int StringToInt(const std::string& text)
{
    int value = 0;
    return Scan(text, "%d", &value) == 1 ? value : 0;
}

double StringToDouble(const std::string& text)
{
    double value = 0;
    return Scan(text, "%lf", &value) == 1 ? value : 0;
}

std::string ToLower(const char* text)
{
    return MapBytes<std::tolower>(text);
}

std::string ToUpper(const char* text)
{
    return MapBytes<std::toupper>(text);
}

std::string BytesToHex(const unsigned char* data, int length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (!data || length <= 0) return text;
    // Widened before doubling, so a large length does not overflow int.
    text.reserve(2 * static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}
