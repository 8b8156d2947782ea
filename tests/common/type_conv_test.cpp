/*
 * Checks the conversions of common/type_conv.h by comparing their results with fixed expected
 * values, with printf, or with the same text converted back. The UTF-8 part runs two routes over
 * shared rows: EncodeUtf8 and DecodeUtf8, which take a string to add to, and WideToUtf8 and
 * Utf8ToWide, which return their result and give up differently on bad bytes. Named charsets,
 * character counting, numbers, letter case and hex follow. The tests share no state, so they can
 * run in any order; the parameterised ones draw their cases from the row tables after them.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "common/type_conv.h"

namespace {
using test_support::CLogCapture;

// Takes numbers so that bytes above 0x7F can be listed without casts, and appends them one by one,
// so a zero byte would be kept instead of ending the text.
std::string Bytes(std::initializer_list<unsigned> values)
{
    std::string text;
    for (unsigned v : values) text += static_cast<char>(v);
    return text;
}

// The wide side needs a 32-bit wchar_t, since the rows go up to 0x7FFFFFFF in a single character.
struct Utf8Row
{
    std::wstring wide;
    std::string utf8;
};

class Utf8Vectors : public testing::TestWithParam<Utf8Row>
{};

// Encoding and decoding agree both ways on these, and so does iconv where the
// character is one that Unicode still allows.
TEST_P(Utf8Vectors, EncodeAndDecodeBothWays)
{
    const Utf8Row& row = GetParam();
    // The leading x shows that both functions append: a call that cleared or overwrote its target
    // would lose it.
    std::string encoded = "x";
    EncodeUtf8(row.wide, encoded);
    EXPECT_EQ("x" + row.utf8, encoded);

    std::wstring decoded = L"x";
    DecodeUtf8(row.utf8, decoded);
    EXPECT_EQ(L"x" + row.wide, decoded);

    // Looking at the first character is enough, because the two rows above 0x10FFFF hold just that
    // one. They skip the iconv route and are checked by EncodeUtf8 and DecodeUtf8 alone.
    if (row.wide.empty() || static_cast<uint32_t>(row.wide[0]) <= 0x10FFFF) {
        EXPECT_EQ(row.utf8, WideToUtf8(row.wide.c_str()));
        EXPECT_EQ(row.wide, Utf8ToWide(row.utf8.c_str()));
    }
}

// The rows sit on the edges where the length changes: 0x7F and 0x80, 0x7FF and 0x800, and
// 0x200000, the first value to need five bytes. For 0x0416 the top five bits are 0x10 and the low
// six are 0x16, which gives 0xC0 + 0x10 = 0xD0 and 0x80 + 0x16 = 0x96.
INSTANTIATE_TEST_SUITE_P(
    Common, Utf8Vectors,
    testing::Values(Utf8Row{L"", ""}, Utf8Row{L"A", "A"}, Utf8Row{L"\x7F", "\x7F"},
                    Utf8Row{L"\x80", Bytes({0xC2, 0x80})}, Utf8Row{L"\x0416", Bytes({0xD0, 0x96})},
                    Utf8Row{L"\x07FF", Bytes({0xDF, 0xBF})}, Utf8Row{L"\x0800", Bytes({0xE0, 0xA0, 0x80})},
                    Utf8Row{L"\x20AC", Bytes({0xE2, 0x82, 0xAC})}, Utf8Row{L"\xFFFF", Bytes({0xEF, 0xBF, 0xBF})},
                    Utf8Row{L"\x1F600", Bytes({0xF0, 0x9F, 0x98, 0x80})},
                    Utf8Row{L"\x10FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
                    Utf8Row{std::wstring(1, 0x200000), Bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
                    Utf8Row{std::wstring(1, 0x7FFFFFFF), Bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF})},
                    Utf8Row{L"A\x0416\x20AC", Bytes({'A', 0xD0, 0x96, 0xE2, 0x82, 0xAC})}));

struct DecodeRow
{
    const char* what;
    std::string utf8;
    std::wstring wide;
};

class BrokenUtf8 : public testing::TestWithParam<DecodeRow>
{};

TEST_P(BrokenUtf8, DecodesToQuestionMarksOrStops)
{
    std::wstring decoded;
    DecodeUtf8(GetParam().utf8, decoded);
    EXPECT_EQ(GetParam().wide, decoded) << GetParam().what;
}

// A broken sequence costs one question mark however many bytes it had, and the byte that cut it
// short is read afresh: E2 82 D0 96 gives one mark for E2 82 and then 0x0416. A sequence cut by
// the end of the text adds nothing, so 41 D0 gives just A.
INSTANTIATE_TEST_SUITE_P(
    Common, BrokenUtf8,
    testing::Values(DecodeRow{"stray continuation byte", Bytes({0x41, 0x80, 0x42}), L"A?B"},
                    DecodeRow{"bytes FE and FF", Bytes({0xFE, 0xFF, 0x41}), L"??A"},
                    DecodeRow{"ends inside a two-byte character", Bytes({0x41, 0xD0}), L"A"},
                    DecodeRow{"ends inside a four-byte character", Bytes({0x41, 0xF0, 0x9F, 0x98}), L"A"},
                    DecodeRow{"cut short by an ASCII byte", Bytes({0xD0, 0x41}), L"?A"},
                    DecodeRow{"cut short by a new lead byte", Bytes({0xE2, 0x82, 0xD0, 0x96}), L"?\x0416"},
                    DecodeRow{"overlong two-byte zero", Bytes({0xC0, 0x80, 0x41}), L"?A"},
                    DecodeRow{"overlong three-byte slash", Bytes({0xE0, 0x80, 0xAF}), L"?"}));

TEST(Utf8Conversion, WideToUtf8GoesOnPastOneBuffer)
{
    // Each 0x0416 takes two bytes, hence the 2000 below. On the way back the 1000 characters are
    // 4000 bytes of UCS-4, which is four passes of 1024 bytes.
    const std::wstring wide(1000, L'\x0416');
    const std::string utf8 = WideToUtf8(wide.c_str());
    ASSERT_EQ(2000u, utf8.size());
    EXPECT_EQ(wide, Utf8ToWide(utf8.c_str()));
}

TEST(Utf8Conversion, IconvFailureKeepsEarlierPassesOnly)
{
    // One short pass that fails is dropped whole.
    EXPECT_EQ(L"", Utf8ToWide(Bytes({'a', 'b', 0xD0}).c_str()));
    // A failure keeps the full passes before it: 256 characters of UCS-4
    // fill one 1024-byte pass, so seven passes hold 1792 of the 2000.
    const std::string text = std::string(2000, 'a') + Bytes({0xFF, 'b'});
    // The last 208 letters were converted in the same pass that met 0xFF, so they are lost with
    // it.
    EXPECT_EQ(std::wstring(1792, L'a'), Utf8ToWide(text.c_str()));
}

TEST(Utf8Conversion, NullTextsGiveEmptyResults)
{
    EXPECT_EQ("", WideToUtf8(nullptr));
    EXPECT_EQ(L"", Utf8ToWide(nullptr));
}

TEST(CharsetConversion, Koi8rRoundTrip)
{
    // "Привет, мир" in KOI8-R.
    const std::string koi8 = Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4, ',', ' ', 0xCD, 0xC9, 0xD2});
    const std::wstring wide = CharsetToWide(koi8, "KOI8-R");
    EXPECT_EQ(L"\x041F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440", wide);
    EXPECT_EQ(koi8, WideToCharset(wide, "KOI8-R"));
    EXPECT_EQ("Привет, мир", CharsetToUtf8(koi8, "KOI8-R"));
    EXPECT_EQ(koi8, Utf8ToCharset("Привет, мир", "KOI8-R"));

    // Every byte of the code page survives the trip.
    std::string all;
    // The counter is an int because a char could not reach 256 to end the loop. The text holds 255
    // different bytes.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(all, WideToCharset(CharsetToWide(all, "KOI8-R"), "KOI8-R"));
}

TEST(CharsetConversion, UnknownEncodingGivesEmptyText)
{
    EXPECT_EQ("", WideToCharset(L"abc", "NO-SUCH-CHARSET"));
    EXPECT_EQ(L"", CharsetToWide("abc", "NO-SUCH-CHARSET"));
    // A missing name is an unknown one, not a crash.
    EXPECT_EQ("", WideToCharset(L"abc", nullptr));
    EXPECT_EQ(L"", CharsetToWide("abc", nullptr));
    EXPECT_EQ("", Utf8ToCharset("abc", nullptr));
}

TEST(CharsetConversion, CharacterMissingFromTargetEndsConversion)
{
    // KOI8-R has no euro sign. The letter before it could be converted, but it shares the failing
    // pass and is dropped too.
    EXPECT_EQ("", WideToCharset(L"a\x20AC", "KOI8-R"));
}

TEST(CharsetConversion, LogsEachStepAtDebugWithoutTheTexts)
{
    // The capture has to exist before the conversion, or the first lines would be missed.
    CLogCapture capture;
    EXPECT_EQ(L"secret", CharsetToWide("secret", "KOI8-R"));
    const std::vector<std::string> lines = capture.TextsAt(10000);
    // Stops the test on a wrong count, since the checks below index up to lines[5].
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("construct CIconvHelper for converting from KOI8-R to UCS-4LE", lines[0]);
    // Only the start of the line is compared, because the value after 0x can differ from run to
    // run.
    EXPECT_EQ(0u, lines[1].find("iconv_open retval = 0x"));
    EXPECT_EQ("iconv retval = 0", lines[2]);
    EXPECT_EQ("iconv retval = 0", lines[3]);
    // Six characters of one byte each become six of four bytes.
    EXPECT_EQ("6 bytes -> 24 bytes", lines[4]);
    EXPECT_EQ("destruct CIconvHelper", lines[5]);
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("secret")) << line;
}

// A maxBytes of -1 sets no limit, and counting then runs to the terminating 0.
struct LengthRow
{
    std::string text;
    int maxBytes;
    int expected;
};

class Utf8LengthCases : public testing::TestWithParam<LengthRow>
{};

// Each text sits in a heap block of exactly its size with its terminating 0,
// so a read past the end shows up under AddressSanitizer.
TEST_P(Utf8LengthCases, CountsWithoutReadingPastTheEnd)
{
    const LengthRow& row = GetParam();
    std::unique_ptr<unsigned char[]> block(new unsigned char[row.text.size() + 1]);
    std::memcpy(block.get(), row.text.c_str(), row.text.size() + 1);
    EXPECT_EQ(row.expected, Utf8Length(block.get(), row.maxBytes));
}

// A character counts once its first byte lies within the limit. The Cyrillic word has three
// letters of two bytes, so a limit of 3 ends inside the second letter and still gives 2. A limit
// beyond the text, such as 100 for abc, stops at the terminating 0.
INSTANTIATE_TEST_SUITE_P(Common, Utf8LengthCases,
                         testing::Values(LengthRow{"Дом", -1, 3}, LengthRow{"Дом", 3, 2}, LengthRow{"Дом", 6, 3},
                                         LengthRow{"Дом", 0, 0}, LengthRow{"abc", 100, 3}, LengthRow{"", -1, 0},
                                         LengthRow{Bytes({0x80, 0x80}), -1, 2},        // stray bytes count one each
                                         LengthRow{Bytes({0x41, 0xD0}), -1, 2},        // truncated at the end
                                         LengthRow{Bytes({0x41, 0xF0, 0x9F}), -1, 2},  // truncated four-byte form
                                         LengthRow{Bytes({0xFF, 0x41}), -1, 1},        // 0xFF claims eight bytes
                                         LengthRow{Bytes({0xE2, 0x82, 0xAC, 0x41}), 1, 1}));

TEST(Utf8Length, NullTextIsEmpty)
{
    EXPECT_EQ(0, Utf8Length(nullptr, -1));
}

// Integers are written as printf writes them, edges and signs included.
TEST(NumberText, IntegersAreWrittenAsPrintfWritesThem)
{
    // LLONG_MIN has no positive counterpart in long long, so code that simply negated the value
    // before writing digits would fail on it. Its neighbour LLONG_MIN + 1 can be negated.
    for (long long value :
         {0LL, 1LL, -1LL, 9LL, 10LL, -10LL, 99LL, 100LL, 123456789LL, -987654321LL, static_cast<long long>(INT_MAX),
          static_cast<long long>(INT_MIN), LLONG_MAX, LLONG_MIN, LLONG_MIN + 1, 1000000000000LL}) {
        char printed[32];
        std::snprintf(printed, sizeof printed, "%lld", value);
        EXPECT_EQ(printed, Int64ToString(value));
        // IntToString is tried only where the cast keeps the value.
        if (value >= INT_MIN && value <= INT_MAX) {
            const int small = static_cast<int>(value);
            std::snprintf(printed, sizeof printed, "%d", small);
            EXPECT_EQ(printed, IntToString(small));
        }
    }
}

TEST(NumberText, FormatsAndParses)
{
    EXPECT_EQ("2.000000", DoubleToString(2));
    EXPECT_EQ("1.500000", DoubleToString(1.5));
    // In fixed notation 1e300 has 301 digits before the point, far more than a small fixed buffer
    // would hold.
    EXPECT_GT(DoubleToString(1e300).size(), 300u);
    EXPECT_EQ("-9223372036854775808", Int64ToString(LLONG_MIN));
    EXPECT_EQ("-2147483648", IntToString(INT_MIN));
    EXPECT_EQ("z", CharToString('z'));

    // Parsing skips leading blanks and stops at the first character that does not fit; with no
    // digits at all the result is 0.
    EXPECT_EQ(12, StringToInt64(" 12ab"));
    EXPECT_EQ(0, StringToInt64("x12"));
    EXPECT_EQ(9223372036854775807LL, StringToInt64("9223372036854775807"));
    EXPECT_EQ(-7, StringToInt("-7 apples"));
    EXPECT_EQ(0, StringToInt(""));
    // The exponent e0 still belongs to the number, and reading ends at the x.
    EXPECT_DOUBLE_EQ(2.5, StringToDouble("2.5e0x"));
    EXPECT_DOUBLE_EQ(0.0, StringToDouble("abc"));
}

TEST(CaseAndHex, ConvertsBytes)
{
    EXPECT_EQ("ABC1", ToUpper("abc1"));
    EXPECT_EQ("abc1", ToLower("ABC1"));
    EXPECT_EQ("", ToUpper(nullptr));
    // Bytes beyond ASCII stay as they are in the default locale.
    EXPECT_EQ("ДОМ", ToUpper("ДОМ"));

    // Each byte gives two capital digits, so 0x0F keeps its leading zero. A count of zero or less
    // gives an empty text.
    const unsigned char bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
    EXPECT_EQ("000FA0FF", BytesToHex(bytes, 4));
    EXPECT_EQ("", BytesToHex(bytes, 0));
    EXPECT_EQ("", BytesToHex(bytes, -1));
}
}  // namespace
