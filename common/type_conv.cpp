#include "common/type_conv.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace
{
const char* const kWide = "UCS-4LE";
const char* const kUtf8 = "UTF-8";

// Smallest value each sequence length may carry; less is an overlong form.
const uint32_t kMinValue[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// Length of the sequence a lead byte starts (0 for a continuation byte, 0xFE
// and 0xFF), with the mask of its own value bits.
int SequenceLength(unsigned char lead, unsigned char& mask)
{
    if (lead < 0x80) { mask = 0x7F; return 1; }
    if ((lead & 0xE0) == 0xC0) { mask = 0x1F; return 2; }
    if ((lead & 0xF0) == 0xE0) { mask = 0x0F; return 3; }
    if ((lead & 0xF8) == 0xF0) { mask = 0x07; return 4; }
    if ((lead & 0xFC) == 0xF8) { mask = 0x03; return 5; }
    if ((lead & 0xFE) == 0xFC) { mask = 0x01; return 6; }
    return 0;
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return std::string();
    std::string text(length + 1, '\0');
    std::snprintf(&text[0], text.size(), format, args...);
    text.resize(length);
    return text;
}

template <typename T>
T Parse(const std::string& text, const char* format)
{
    T value = 0;
    if (std::sscanf(text.c_str(), format, &value) != 1)
        return 0;
    return value;
}

template <int (*Convert)(int)>
std::string MapBytes(const char* text)
{
    std::string result;
    if (!text)
        return result;
    for (; *text; ++text)
        result += static_cast<char>(Convert(static_cast<unsigned char>(*text)));
    return result;
}
} // namespace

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
    std::string result;
    EncodeUtf8(CharsetToWide(text, charset), result);
    return result;
}

std::string Utf8ToCharset(const std::string& text, const char* charset)
{
    return WideToCharset(Utf8ToWide(text.c_str()), charset);
}

std::string WideToUtf8(const wchar_t* text)
{
    if (!text)
        return std::string();
    return CIconvHelper(kWide, kUtf8).Convert(std::wstring(text));
}

std::wstring Utf8ToWide(const char* text)
{
    if (!text)
        return std::wstring();
    return CIconvHelper(kUtf8, kWide).Convert(std::string(text));
}

void EncodeUtf8(const std::wstring& text, std::string& out)
{
    for (wchar_t character : text) {
        const uint32_t v = static_cast<uint32_t>(character);
        if (v < 0x80) {
            out += static_cast<char>(v);
            continue;
        }
        if (v > 0x7FFFFFFF) {
            out += '?';
            continue;
        }
        int count;
        unsigned char lead;
        if (v <= 0x7FF) { count = 2; lead = 0xC0; }
        else if (v <= 0xFFFF) { count = 3; lead = 0xE0; }
        else if (v <= 0x1FFFFF) { count = 4; lead = 0xF0; }
        else if (v <= 0x3FFFFFF) { count = 5; lead = 0xF8; }
        else { count = 6; lead = 0xFC; }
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
        while (have < length && next < text.size()
               && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            value = (value << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
            ++next;
            ++have;
        }
        if (have < length && next >= text.size())
            return; // the text ends inside the character
        if (have < length || value < kMinValue[length])
            out += L'?'; // cut short by a new lead byte, or overlong
        else
            out += static_cast<wchar_t>(value);
        i = next;
    }
}

int Utf8Length(const unsigned char* text, int maxBytes)
{
    if (!text)
        return 0;
    int budget = maxBytes < 0 ? 0x7FFFFFFF : maxBytes;
    int count = 0;
    while (budget > 0 && *text != 0) {
        int length = 0;
        for (unsigned char bits = *text; bits & 0x80; bits <<= 1)
            ++length;
        if (length == 0)
            length = 1;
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

std::string Int64ToString(const long long& value)
{
    return Format("%lld", value);
}

std::string IntToString(const int& value)
{
    return Format("%d", value);
}

std::string DoubleToString(const double& value)
{
    return Format("%f", value);
}

std::string CharToString(int character)
{
    return std::string(1, static_cast<char>(character));
}

long long StringToInt64(const std::string& text)
{
    return Parse<long long>(text, "%lld");
}

int StringToInt(const std::string& text)
{
    return Parse<int>(text, "%d");
}

double StringToDouble(const std::string& text)
{
    return Parse<double>(text, "%lf");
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
    if (!data || length <= 0)
        return text;
    text.reserve(2 * static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}
