// Words a reading in a child says as it goes: what the writer wrote is
// heard word by word whatever pieces the pipe cuts it into, and what is no
// such words, or says a word longer than root takes, is refused at once,
// nothing gathered past that bound.
#include "word_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "as_writer.h"

namespace {

using qor_repair::Encoded;
using qor_repair::WordReader;
using qor_repair::WordWriter;

const size_t kLimit = 100;

// What the words text holds, handed to a reader in pieces of size bytes;
// *whole as the reader has it after the last.
std::vector<std::string> Heard(const std::string& text, size_t size, bool* taken, bool* whole)
{
    std::vector<std::string> heard;
    WordReader reader(kLimit, [&heard](const std::string& word) { heard.push_back(word); });
    *taken = true;
    for (size_t at = 0; at < text.size() && *taken; at += size)
        *taken = reader.Add(std::string_view(text).substr(at, size));
    *whole = reader.Whole();
    return heard;
}

TEST(WordStream, HearsEachWordWholeWhateverThePieces)
{
    const std::vector<std::string> words{"", "12\nsay", std::string("a\0b", 3), std::string(kLimit, 'x'), "t"};
    const std::string text = Encoded(words);
    for (size_t size = 1; size <= text.size(); ++size) {
        bool taken = false;
        bool whole = false;
        EXPECT_EQ(words, Heard(text, size, &taken, &whole)) << "in pieces of " << size;
        EXPECT_TRUE(taken && whole) << "in pieces of " << size;
        Heard(text.substr(0, text.size() - 1), size, &taken, &whole);
        EXPECT_FALSE(whole) << "cut, in pieces of " << size;
    }
}

TEST(WordStream, RefusesWhatIsNoWordsOrTooLong)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases{
        {"a word past the limit", Encoded({"ok", std::string(kLimit + 1, 'x')})},
        {"a size past the digits a count has", "1234567890\n"},
        {"a size of no digits", "1x\nab"},
        {"no size", "\nab"},
    };
    for (const Case& one : cases) {
        bool taken = true;
        bool whole = true;
        Heard(one.text, one.text.size(), &taken, &whole);
        EXPECT_FALSE(taken) << one.what;
        EXPECT_FALSE(whole) << one.what;
    }
}

TEST(WordStream, WritesWhatItGathersAsItGoes)
{
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC | O_NONBLOCK));
    // Room for all it writes: nothing waits on a reader.
    ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
    WordWriter writer(ends[1]);
    std::vector<std::string> words;
    std::string text;
    // More than the writer gathers: some reaches the pipe before the end.
    for (int i = 0; i < 40; ++i) {
        words.push_back(std::string(2000, static_cast<char>('a' + i % 26)));
        ASSERT_TRUE(writer.Add(words.back()));
    }
    char chunk[1 << 16];
    const ssize_t early = read(ends[0], chunk, sizeof chunk);
    EXPECT_GT(early, 0);
    if (early > 0) text.append(chunk, static_cast<size_t>(early));
    ASSERT_TRUE(writer.Flush());
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(Encoded(words), text);
}

}  // namespace
