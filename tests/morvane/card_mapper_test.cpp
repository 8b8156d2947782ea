// The card mapper created by name from the test configuration: which client
// identifiers it maps, what it writes (checked against OpenSSL's SHA-1) and
// what it leaves alone.
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MorvaneKit.h"
#include "card_mapper_interface.h"
#include "clonable_interface.h"
#include "object_interface.h"
#include "string_interface.h"
#include "support/TestSecrets.h"

using loyalty::ICardMapper;
using ulmarsh::SI;

namespace {

// The tests drive a mapper through its interface and compare the text it writes with digests
// worked out here by ExpectedHash. The fixture's Map is the usual road: it hands over a prefilled
// buffer and turns both outcomes, a written text and a refusal, into a string, so one expectation
// covers either. Prefixes stay in a mapper until ClearPrefixes, and the digest lengths come from
// variables set through SetLengths, so a test that reuses its mapper must put both into a known
// state first.
const char* const kVisa = test_support::kCardNumber;
// A zero byte never stands in a mapped text, so the filler shows every byte
// Map wrote.
constexpr char kFiller = 'X';
// Room for the longest text: two whole digests of 20 bytes give 40 + 1 + 40 = 81 characters and a
// zero byte, which leaves filler behind it to check.
constexpr size_t kBufferSize = 128;

// "<first bin bytes of SHA-1 of the first six characters>:<first pan bytes
// of SHA-1 of number>", upper-case hexadecimal, from OpenSSL.
std::string ExpectedHash(const std::string& number, int bin, int pan)
{
    // Hashes all of the data and then writes the leading bytes only. The count must not exceed 20,
    // the size of the digest, as the loop does not limit it.
    const auto hex = [](const std::string& data, int bytes) {
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
        std::string text;
        // Two digits and the zero byte that snprintf adds.
        char two[3];
        for (int i = 0; i < bytes; ++i) {
            // The padding keeps two digits for each byte: 0x0A must give "0A", or the text would
            // come out shorter than the lengths say.
            std::snprintf(two, sizeof two, "%02X", digest[i]);
            text += two;
        }
        return text;
    };
    // The first part covers six characters whatever the number's length, so cards sharing them
    // share that part. With both counts 0 just ":" is left.
    return hex(number.substr(0, 6), bin) + ":" + hex(number, pan);
}

class CardMapper : public MorvaneKit
{
protected:
    // A fatal failure here makes the test framework skip the test's body, so the tests can use the
    // mapper without checking it again.
    void SetUp() override { ASSERT_TRUE(mapper.Get()); }

    // The mapper's own variables fill its configuration's placeholders.
    void SetLengths(const char* bin, const char* pan)
    {
        // The variables are reached through another interface of the same mapper object.
        SI<ulmarsh::IObject> object(mapper.Get());
        object->SetEnvVar("BinSHALen", bin);
        object->SetEnvVar("PanSHALen", pan);
    }

    // Map into a filled buffer; the text it wrote, or "<false>" when it
    // returned false (with the buffer checked untouched).
    std::string Map(const char* clientId, int type)
    {
        std::vector<char> buffer(kBufferSize, kFiller);
        if (!mapper->Map(clientId, type, buffer.data())) {
            // The whole buffer is compared, so a refusal after a partly written text fails too.
            EXPECT_EQ(std::string(kBufferSize, kFiller), std::string(buffer.begin(), buffer.end()));
            return "<false>";
        }
        const std::string text(buffer.data());
        // Everything behind the zero byte must still be filler: after a text of 31 characters that
        // is 128 - 31 - 1 = 96 bytes.
        EXPECT_EQ(std::string(kBufferSize - text.size() - 1, kFiller),
                  std::string(buffer.data() + text.size() + 1, kBufferSize - text.size() - 1))
            << "wrote past its text";
        return text;
    }

    // Made anew with the fixture for each test, so prefixes and variables do not pass from one
    // test to the next.
    SI<ICardMapper> mapper = host.Create<ICardMapper>("CardMapper");
};

struct MapCase
{
    const char* what;
    // Patterns added in this order. One match is enough, "?" stands for any one character, and an
    // empty list differs from an empty pattern: the first maps nothing, the second every number of
    // sufficient length.
    std::vector<const char*> prefixes;
    const char* clientId;
    // The kind of identifier. Of those tried here, 5 (card number) and 2 (track 2) can be mapped.
    int type;
    // The digest lengths set through variables; NULL keeps the configured 5
    // and 10.
    const char* bin;
    const char* pan;
    // The number the digests must be taken over, with the lengths in force;
    // NULL when nothing is mapped.
    const char* number;
    // Stated apart from the strings above because the two can differ: "25" must act as 20, and
    // "-3" or "" as 0.
    int expectBin;
    int expectPan;
};

TEST_F(CardMapper, MapsMatchingCardNumbersAndTracksOnly)
{
    // A track 2 identifier is cut at "=" before its prefix is compared. The prefix
    // "4111111111111111=" has 17 characters and the number left after the cut has 16, so that row
    // must miss although the uncut track begins with the prefix.
    const MapCase cases[] = {
        {"card number, configured lengths", {"4"}, kVisa, 5, nullptr, nullptr, kVisa, 5, 10},
        {"track 2 cut at its separator", {"41"}, test_support::kTrack2Bare, 2, nullptr, nullptr, kVisa, 5, 10},
        {"track 2 without separator taken whole", {"41"}, kVisa, 2, nullptr, nullptr, kVisa, 5, 10},
        {"track 2 prefix checked before the separator",
         {"4111111111111111="},
         "4111111111111111=2512",
         2,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {"track 1 never", {""}, kVisa, 1, nullptr, nullptr, nullptr, 0, 0},
        {"track 3 never", {""}, kVisa, 3, nullptr, nullptr, nullptr, 0, 0},
        {"bar code never", {""}, kVisa, 4, nullptr, nullptr, nullptr, 0, 0},
        {"hash never", {""}, kVisa, 6, nullptr, nullptr, nullptr, 0, 0},
        {"type 0 never", {""}, kVisa, 0, nullptr, nullptr, nullptr, 0, 0},
        {"type 10 never", {""}, kVisa, 10, nullptr, nullptr, nullptr, 0, 0},
        {"no prefix, nothing mapped", {}, kVisa, 5, nullptr, nullptr, nullptr, 0, 0},
        {"empty prefix maps every number",
         {""},
         test_support::kMapperCard5500,
         5,
         nullptr,
         nullptr,
         test_support::kMapperCard5500,
         5,
         10},
        {"? matches any character", {"?"}, "9999999999", 5, nullptr, nullptr, "9999999999", 5, 10},
        {"4??0 matches 4120",
         {"4??0"},
         test_support::kMapperCard4120,
         5,
         nullptr,
         nullptr,
         test_support::kMapperCard4120,
         5,
         10},
        {"4??0 matches 4990",
         {"4??0"},
         test_support::kMapperCard4990,
         5,
         nullptr,
         nullptr,
         test_support::kMapperCard4990,
         5,
         10},
        {"4??0 misses 4121", {"4??0"}, test_support::kMapperCard4121, 5, nullptr, nullptr, nullptr, 0, 0},
        {"other prefix misses", {"5", "6011"}, kVisa, 5, nullptr, nullptr, nullptr, 0, 0},
        {"second prefix matches", {"5", "41"}, kVisa, 5, nullptr, nullptr, kVisa, 5, 10},
        {"prefix longer than the number", {"41111111111111111"}, kVisa, 5, nullptr, nullptr, nullptr, 0, 0},
        {"five characters are too short", {""}, "41111", 5, nullptr, nullptr, nullptr, 0, 0},
        {"six characters suffice", {""}, "411111", 5, nullptr, nullptr, "411111", 5, 10},
        {"lengths 0 give a bare colon", {"4"}, kVisa, 5, "0", "0", kVisa, 0, 0},
        {"no lengths read as 0", {"4"}, kVisa, 5, "", "", kVisa, 0, 0},
        {"negative lengths read as 0", {"4"}, kVisa, 5, "-3", "-1", kVisa, 0, 0},
        {"lengths 20 give whole digests", {"4"}, kVisa, 5, "20", "20", kVisa, 20, 20},
        {"lengths 25 are clamped to 20", {"4"}, kVisa, 5, "25", "25", kVisa, 20, 20},
        {"lengths 5 and 10 written", {"4"}, kVisa, 5, "5", "10", kVisa, 5, 10},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one mapper. Without this the empty prefix of an earlier row would still
        // match, and the rows expecting a miss would map.
        mapper->ClearPrefixes();
        for (const char* prefix : c.prefixes) EXPECT_EQ(1, mapper->AddPrefix(prefix));
        SetLengths(c.bin, c.pan);
        // A row without a number expects the same marker that Map returns for a refusal.
        const std::string expected = c.number ? ExpectedHash(c.number, c.expectBin, c.expectPan) : "<false>";
        EXPECT_EQ(expected, Map(c.clientId, c.type));
    }
}

TEST_F(CardMapper, DefaultLengthsGiveThirtyOneCharacters)
{
    mapper->AddPrefix("4");
    // 5 bytes give 10 digits, the colon is one more and 10 bytes give 20, so 31. The figure is
    // written out so that it does not depend on ExpectedHash.
    EXPECT_EQ(31u, Map(kVisa, 5).size());
}

TEST_F(CardMapper, ReadsTheLengthsAgainOnEveryCall)
{
    mapper->AddPrefix("4");
    EXPECT_EQ(ExpectedHash(kVisa, 5, 10), Map(kVisa, 5));
    // Changed after a successful mapping: a mapper that kept its first lengths would still write
    // 20 digits after the colon instead of 6.
    SetLengths("5", "3");
    EXPECT_EQ(ExpectedHash(kVisa, 5, 3), Map(kVisa, 5));
}

TEST_F(CardMapper, RefusesMissingArgumentsAndKeepsPrefixesOnce)
{
    EXPECT_EQ(0, mapper->AddPrefix(nullptr));
    EXPECT_EQ(1, mapper->AddPrefix("4"));
    // A repeated prefix is reported as accepted, the same as a new one.
    EXPECT_EQ(1, mapper->AddPrefix("4"));
    EXPECT_EQ("<false>", Map(nullptr, 5));
    // Called directly, since the fixture's Map has no way to pass a missing buffer.
    EXPECT_FALSE(mapper->Map(kVisa, 5, nullptr));
    EXPECT_NE("<false>", Map(kVisa, 5));
    mapper->ClearPrefixes();
    // One ClearPrefixes must be enough even though the prefix was added twice.
    EXPECT_EQ("<false>", Map(kVisa, 5));
}

TEST_F(CardMapper, ClonesAndCopiesOnlyIntoCardMappers)
{
    mapper->AddPrefix("41");
    mapper->AddPrefix("55");

    SI<ulmarsh::IClonable> clonable(mapper.Get());
    ASSERT_TRUE(clonable.Get());
    SI<ICardMapper> clone(clonable->Clone());
    ASSERT_TRUE(clone.Get());
    EXPECT_NE(mapper.Get(), clone.Get());
    char buffer[kBufferSize];
    // The clone was given no prefix of its own, so this match shows that "55" came over with it.
    EXPECT_TRUE(clone->Map(test_support::kMapperCard5500, 5, buffer));
    EXPECT_FALSE(clone->Map(test_support::kMapperCard6011, 5, buffer));

    // A copy replaces the target's prefixes.
    SI<ICardMapper> other = host.Create<ICardMapper>("CardMapper");
    // Gives the target a prefix the source lacks, so that the refusal after the copy tells
    // replacing from merging.
    other->AddPrefix("6011");
    EXPECT_TRUE(clonable->CopyTo(SI<ulmarsh::Interface>(other.Get())));
    EXPECT_FALSE(other->Map(test_support::kMapperCard6011, 5, buffer));
    EXPECT_TRUE(other->Map(kVisa, 5, buffer));

    // An object of another kind as the target: the copy must report failure and leave its text as
    // it was.
    SI<ulmarsh::IString> text = host.Create<ulmarsh::IString>("String");
    ASSERT_TRUE(text.Get());
    text->SetString("kept");
    EXPECT_FALSE(clonable->CopyTo(SI<ulmarsh::Interface>(text.Get())));
    EXPECT_STREQ("kept", text->GetString());
    EXPECT_FALSE(clonable->CopyTo(SI<ulmarsh::Interface>()));

    // The mapper has no property set, XML form or script binding.
    for (const char* id : {"ulmarsh::IPropertySet", "ulmarsh::ISerializible2Xml", "IPythonObject"})
        EXPECT_EQ(nullptr, SI<ulmarsh::Interface>(mapper.Get())->QueryInterface(id)) << id;
}

}  // namespace
