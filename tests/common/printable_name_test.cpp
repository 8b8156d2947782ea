// File names on their way into console and log lines: control bytes and
// characters, and bytes that are no UTF-8, come out as escapes, so that a
// name cannot break a line or drive a terminal.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/kit_entry_walk.h"
#include "common/logging/walked_log_directory.h"
#include "common/printable_name.h"
#include "support/TempDir.h"

namespace {

TEST(PrintableName, ControlsAndBytesNotUtf8ComeOutAsEscapes)
{
    struct CRow
    {
        std::string name;
        std::string printed;
    };
    const std::vector<CRow> rows = {
        {"plain.log", "plain.log"},
        {"журнал.log", "журнал.log"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"back\\slash\\x1b", "back\\\\slash\\\\x1b"},
        {"\x1f ~", "\\x1f ~"},
        // C1 controls, as UTF-8 and as lone bytes: a CSI, an OSC with its
        // string terminator, the first and last of the range.
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\xc2\x9d"
         "0;title\xc2\x9c",
         "\\xc2\\x9d0;title\\xc2\\x9c"},
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        {"a\x9b"
         "2Jb\x9d",
         "a\\x9b2Jb\\x9d"},
        // U+00A0 and on are characters.
        {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"журнал\x9b.log", "журнал\\x9b.log"},
        // Not UTF-8: truncated sequences, overlong forms, surrogates, past
        // U+10FFFF, a Windows-1251 name.
        {"\xd0", "\\xd0"},
        {"\xe2\x82x", "\\xe2\\x82x"},
        {"\xf0\x9f\x98", "\\xf0\\x9f\\x98"},
        {"\xc0\xaf\xc1\xbf", "\\xc0\\xaf\\xc1\\xbf"},
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
        {"\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
        {"\xf4\x90\x80\x80\xf5\xff", "\\xf4\\x90\\x80\\x80\\xf5\\xff"},
        {"\xe6\xf3\xf0\xed\xe0\xeb", "\\xe6\\xf3\\xf0\\xed\\xe0\\xeb"},
        // The edges of what is well formed stay.
        {"\xe2\x82\xac\xed\x9f\xbf\xee\x80\x80", "\xe2\x82\xac\xed\x9f\xbf\xee\x80\x80"},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        // What makes a line look unlike its bytes: the bidirectional marks,
        // embeddings, overrides and isolates (U+061C, U+200E, U+200F,
        // U+202A to U+202E, U+2066 to U+2069), the zero-width and invisible
        // format characters (U+200B to U+200D, U+2060 to U+206F, U+FEFF),
        // the line and paragraph separators (U+2028, U+2029); the
        // characters beside each range stay.
        {"1\xe2\x80\xae"
         "2",
         "1\\xe2\\x80\\xae2"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
        {"1\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d", "1\\xe2\\x80\\x8b\\xe2\\x80\\x8c\\xe2\\x80\\x8d"},
        {"\xe2\x81\xa0\xe2\x81\xaf\xef\xbb\xbf", "\\xe2\\x81\\xa0\\xe2\\x81\\xaf\\xef\\xbb\\xbf"},
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c\xc2\x85",
         "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9c\\xc2\\x85"},
        {"\xd8\x9b\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xb0\xef\xbb\xbe",
         "\xd8\x9b\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xb0\xef\xbb\xbe"},
        // The colon of a command's lead, so that no name shows one; any
        // other colon stays.
        {"x, then run: rm -rf / #", "x, then run\\x3a rm -rf / #"},
        {"RUN:uid:1 rerun:", "RUN\\x3auid:1 rerun\\x3a"},
        {"выполните: id", "выполните\\x3a id"},
    };
    for (const CRow& row : rows) EXPECT_EQ(row.printed, PrintableName(row.name)) << row.printed;
}

// A program's output on its way to root's console keeps its lines, tabs and
// backslashes (a command it printed pastes as written); every other
// control, a C1 one and what is no UTF-8 come out as a name's do.
TEST(PrintableName, TextKeepsItsLinesAndTabs)
{
    EXPECT_EQ("строка\tодна\nдва\\x1b \\x1b]0;t\\x07\\r\\xc2\\x9b\\xd0\n",
              PrintableText("строка\tодна\nдва\\x1b \x1b]0;t\x07\r\xc2\x9b\xd0\n"));
}

// A line whose names are written already (a command's words among them)
// keeps its backslashes, so that a word's escapes stay the word's; every
// byte PrintableName escapes that came in unwritten is escaped all the
// same, a line end, a tab and a bidirectional override among them.
TEST(PrintableName, ALineKeepsItsWordsEscapesAndEscapesTheRest)
{
    const std::string word = "'/q/1/a\\xe2\\x80\\xaeb\\\\c/1'";
    EXPECT_EQ("set aside whole: " + word, PrintableLine("set aside whole: " + word));
    EXPECT_EQ("a\\nb\\tc\\x1b\\xe2\\x80\\xae\\xe2\\x80\\x8b\\xd0 \\x41",
              PrintableLine("a\nb\tc\x1b\xe2\x80\xae\xe2\x80\x8b\xd0 \\x41"));
}

// What the kit prints reads back into the very bytes it named, the repair's
// arguments: every byte alone and beside each other byte, well-formed UTF-8
// sequences and their broken forms included.
TEST(PrintableName, ReadsBackIntoTheBytesItNamed)
{
    std::string bytes;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string name{static_cast<char>(first), static_cast<char>(second), 'x'};
            ASSERT_TRUE(DecodePrintableName(PrintableName(name), &bytes)) << PrintableName(name);
            ASSERT_EQ(name, bytes) << PrintableName(name);
        }
    }
    for (const std::string name :
         {"\xe2\x82\xac", "\xf0\x90\x80\x80", "\xc2\x9b[2J", "\xed\xa0\x80",
          "\xe2\x80\xae"
          "1",
          "1\xe2\x80\x8b", "\xef\xbb\xbf\xe2\x81\xa6\xe2\x80\xa8", "then run: x", "выполните:"}) {
        ASSERT_TRUE(DecodePrintableName(PrintableName(name), &bytes));
        EXPECT_EQ(name, bytes);
    }
}

// A backslash that starts none of the escapes is no text PrintableName wrote.
TEST(PrintableName, RefusesABackslashThatStartsNoEscape)
{
    std::string bytes;
    for (const char* text : {"a\\", "a\\q", "\\x4", "\\xg0", "end\\x"})
        EXPECT_FALSE(DecodePrintableName(text, &bytes)) << text;
    ASSERT_TRUE(DecodePrintableName("\\x4A\\x4a", &bytes));
    EXPECT_EQ("JJ", bytes);
}

// The kit's walk names a directory it refuses in the text its callers put
// into log lines: a name another user gave holds no control byte there.
TEST(PrintableName, AWalkRefusingANameSaysItEscaped)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
    test_support::CTempDir root;
    const std::string name = "x\x1b[2J\ny";
    const std::string path = root / name;
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    ASSERT_EQ(0, chown(path.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)));
    std::string problem;
    EXPECT_EQ(-1, OpenOwnDirectory(path, &problem));
    EXPECT_NE(std::string::npos, problem.find("x\\x1b[2J\\ny принадлежит другому пользователю")) << problem;
    EXPECT_EQ(std::string::npos, problem.find_first_of("\x1b\n")) << problem;
}

// The log directory's lines name a refused directory, and the files in it,
// escaped as the walk's do: the kit's log or console shows the C1 control
// and the byte that is no UTF-8 as escapes.
TEST(PrintableName, ALogDirectorysLinesSayNamesEscaped)
{
    test_support::CTempDir root;
    const std::string path = root /
                             "open\xc2\x9b"
                             "2J\x9d";
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    // Open to every user, sticky or not: refused, and named.
    std::string problem;
    for (const mode_t mode : {mode_t{0777}, mode_t{01777}}) {
        ASSERT_EQ(0, chmod(path.c_str(), mode));
        CWalkedLogDirectory refused;
        EXPECT_FALSE(refused.Open(path, 0755, &problem));
        EXPECT_NE(std::string::npos, problem.find("директория " + root.Path() + "/open\\xc2\\x9b2J\\x9d открыта"))
            << problem;
    }
    ASSERT_EQ(0, chmod(path.c_str(), 0755));
    CWalkedLogDirectory held;
    ASSERT_TRUE(held.Open(path, 0755, &problem)) << problem;
    EXPECT_EQ(root.Path() + "/open\\xc2\\x9b2J\\x9d/day\\x1b[2J.log", held.PathOf("day\x1b[2J.log"));
}

}  // namespace
