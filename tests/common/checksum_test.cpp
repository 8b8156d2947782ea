/*
 * Holds the SHA-1 and CRC-32 routines against published vectors, OpenSSL, zlib and older reference
 * implementations. The inputs come from one deterministic byte generator, so a failing length can
 * be reproduced exactly. The SHA-1 tests compare digests as hex text, while the CRC tests follow a
 * running value through its start and one or more updates. That running value is left without a
 * final inversion, so the zlib comparisons complement it first.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include "common/crc32.h"
#include "common/sha1.h"
#include "common/type_conv.h"
#include "reference_sha1.h"

namespace {
// The multiplier is odd, so 256 consecutive bytes are all different and a skipped or swapped byte
// shows in the checksum. The sequence starts 7, 138, 13 (269 - 256). The product is an int, and
// the longest input used here, 1 << 20, stays far below its limit.
std::vector<unsigned char> Pattern(int length)
{
    std::vector<unsigned char> data(length);
    for (int i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
    return data;
}

// The expected strings are uppercase, so the comparisons also depend on BytesToHex writing
// uppercase digits, 40 for the 20 bytes.
std::string Sha1Hex(const void* data, int length)
{
    unsigned char digest[20];
    Sha1(digest, static_cast<const char*>(data), length);
    return BytesToHex(digest, 20);
}

TEST(Sha1, StandardVectors)
{
    EXPECT_EQ("A9993E364706816ABA3E25717850C26C9CD0D89D", Sha1Hex("abc", 3));
    EXPECT_EQ("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", Sha1Hex("", 0));
    // 56 bytes is a padding edge: the 0x80 byte and the 8-byte length make 65, one more than a
    // block, so the padding runs into a second block.
    const char* text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ("84983E441C3BD26EBAAE4AA1F95129E5E54670F1", Sha1Hex(text, 56));
}

// The digest expected in both cases is that of zero bytes: a null pointer overrides a positive
// length, and a negative length overrides a valid pointer.
TEST(Sha1, NullOrNegativeInputIsTheEmptyMessage)
{
    EXPECT_EQ("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", Sha1Hex(nullptr, 10));
    EXPECT_EQ("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", Sha1Hex("abc", -3));
}

TEST(Sha1, MatchesCryptoLibraryForLengthsUpTo300)
{
    const std::vector<unsigned char> data = Pattern(300);
    for (int length = 0; length <= 300; ++length) {
        unsigned char expected[20];
        unsigned int size = 0;
        ASSERT_EQ(1, EVP_Digest(data.data(), length, expected, &size, EVP_sha1(), nullptr));
        EXPECT_EQ(BytesToHex(expected, 20), Sha1Hex(data.data(), length)) << "length " << length;
    }
}

// Every length across several blocks, and one long input: the digest is
// the one the rows already stored were certified with.
TEST(Sha1, MatchesTheFormerDigestOverManyLengths)
{
    const std::vector<unsigned char> data = Pattern(1 << 20);
    const char* text = reinterpret_cast<const char*>(data.data());
    std::vector<int> lengths;
    // 2100 goes past 32 full blocks (2048 bytes), so each padding position is met many times
    // before the single 1 MiB input.
    for (int length = 0; length <= 2100; ++length) lengths.push_back(length);
    lengths.push_back(1 << 20);
    for (int length : lengths) {
        unsigned char expected[20];
        ReferenceSha1(expected, text, length);
        EXPECT_EQ(BytesToHex(expected, 20), Sha1Hex(text, length)) << "length " << length;
    }
}

// The former running CRC, a byte at a time through the exported table.
uint32_t ReferenceCrc32(const unsigned char* data, int length, uint32_t crc)
{
    // The low byte of the running value, mixed with the data byte, picks the table entry; the
    // other three bytes move down.
    for (int i = 0; i < length; ++i) crc = crc32tab[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Every alignment, every length to a few blocks, and the value chained over
// two pieces: the version report's index stays what it was.
TEST(Crc32, MatchesTheFormerRunningValueOverManyLengths)
{
    const std::vector<unsigned char> data = Pattern(4200);
    for (int offset = 0; offset < 8; ++offset) {
        // Lengths go up by 1 to 300 and then by 97, which keeps the run short. The bound on offset
        // + length keeps every read inside the 4200 bytes.
        for (int length = 0; offset + length <= 4200; length += (length < 300 ? 1 : 97)) {
            // An arbitrary start value shows that the update continues from what it is given and
            // does not start afresh.
            uint32_t crc = 0x12345678u;
            const int first = length / 3;
            Crc32Update(data.data() + offset, first, &crc);
            Crc32Update(data.data() + offset + first, length - first, &crc);
            EXPECT_EQ(ReferenceCrc32(data.data() + offset, length, 0x12345678u), crc)
                << "offset " << offset << " length " << length;
        }
    }
}

// The usual CRC-32 check value of "123456789" is 0xCBF43926; its complement is the 0x340BC6D9
// expected here. A zero length, a negative length or null data must return the running value
// unchanged.
TEST(Crc32, CheckValueIsTheComplement)
{
    uint32_t crc = 0;
    EXPECT_EQ(-1, Crc32Init(&crc));
    EXPECT_EQ(0xFFFFFFFFu, crc);
    const unsigned char* digits = reinterpret_cast<const unsigned char*>("123456789");
    EXPECT_EQ(0x340BC6D9u, Crc32Update(digits, 9, &crc));
    EXPECT_EQ(0x340BC6D9u, crc);
    EXPECT_EQ(0x340BC6D9u, Crc32Update(digits, 0, &crc));
    EXPECT_EQ(0x340BC6D9u, Crc32Update(digits, -1, &crc));
    EXPECT_EQ(0x340BC6D9u, Crc32Update(nullptr, 9, &crc));
}

TEST(Crc32, PiecesChainIntoOneValue)
{
    const unsigned char* digits = reinterpret_cast<const unsigned char*>("123456789");
    // Splits 0 and 9 make one of the two pieces empty, which must not disturb the chain.
    for (int split = 0; split <= 9; ++split) {
        uint32_t crc;
        Crc32Init(&crc);
        Crc32Update(digits, split, &crc);
        EXPECT_EQ(0x340BC6D9u, Crc32Update(digits + split, 9 - split, &crc)) << "split " << split;
    }
    uint32_t crc;
    Crc32Init(&crc);
    for (int i = 0; i < 9; ++i) Crc32Update(digits + i, 1, &crc);
    EXPECT_EQ(0x340BC6D9u, crc);
}

TEST(Crc32, MatchesZlibComplemented)
{
    const std::vector<unsigned char> data = Pattern(300);
    for (int length = 0; length <= 300; length += 7) {
        uint32_t crc;
        Crc32Init(&crc);
        Crc32Update(data.data(), length, &crc);
        // zlib inverts its result at the end and Crc32Update does not, hence the ~.
        EXPECT_EQ(static_cast<uint32_t>(crc32(0, data.data(), length)), ~crc) << "length " << length;
    }
}

// Every alignment and every tail length of the eight-byte steps.
TEST(Crc32, MatchesZlibAtEveryOffsetAndLength)
{
    const std::vector<unsigned char> data = Pattern(64);
    for (int offset = 0; offset < 8; ++offset) {
        for (int length = 0; offset + length <= 64; ++length) {
            uint32_t crc;
            Crc32Init(&crc);
            Crc32Update(data.data() + offset, length, &crc);
            EXPECT_EQ(static_cast<uint32_t>(crc32(0, data.data() + offset, length)), ~crc)
                << "offset " << offset << " length " << length;
        }
    }
}
}  // namespace
