#include "common/repair_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "common/printable_name.h"
#include "common/user_name.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"
#include "test_paths.h"

namespace {

// What shell prints for "printf %s <word>": the text the word stands for.
std::string AsShellReadsIt(const char* shell, const std::string& word)
{
    const std::string script = "printf %s " + word;
    // The script goes in as the shell's own standard input, so no other
    // quoting stands between it and the shell.
    const std::string command = std::string(shell) + " -s";
    FILE* pipe = popen((command + " <<'QOR_END_OF_SCRIPT'\n" + script + "\nQOR_END_OF_SCRIPT").c_str(), "r");
    if (pipe == nullptr) return "<no shell>";
    std::string out;
    char buffer[256];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
    return out;
}

TEST(RepairWord, EveryShellReadsThePrintableNameBack)
{
    const std::string names[] = {
        "/var/lib/qor/1/shop/1",
        "/var/lib/qor/1/\xcc\xe0\xe3/1",  // windows-1251 "Маг"
        "/var/lib/qor/1/Магазин/1",
        "/var/lib/qor/1/my shop/1",
        "/var/lib/qor/1/o'neil/\"x\"",
        "-leading",
        "/var/lib/qor/1/a\nb/1",
        "/var/lib/qor/1/shop/1\n",
        "/var/lib/qor/1/\x1b[31m/\t\r\x7f",
        "/var/lib/qor/1/\xc2\x9b/1",
        "/var/lib/qor/1/back\\slash/$(id)`id`*?~",
        // A trailing full stop, which a sentence or the core's trim of one
        // would take; two; a blank.
        "www-data=1/shop/1.",
        "/var/lib/qor/1/shop/1..",
        "/var/lib/qor/1/shop/1 ",
        // Bidirectional overrides and isolates, zero-width characters and
        // separators, which show a line unlike its bytes.
        "www-data=1/shop/1\xe2\x80\x8b",
        "/var/lib/qor/1/\xe2\x80\xae"
        "1/\xe2\x81\xa6"
        "2\xe2\x81\xa9",
        "/var/lib/qor/1/\xef\xbb\xbf"
        "1/a\xe2\x80\xa8"
        "b",
        // A command's lead, which would show a second command on the line.
        "www-data=1/shop/x,then,run:rm,-rf,/x",
        "/var/lib/qor/1/a, then Run: rm -rf / #/1",
        "/var/lib/qor/1/выполните: rm -rf /x",
    };
    for (const std::string& name : names) {
        const std::string word = RepairWord(name);
        for (const char c : word) EXPECT_TRUE((c >= 0x20 && c != 0x7f) || (c & 0x80) != 0) << word;
        EXPECT_EQ(PrintableName(name), AsShellReadsIt("dash", word)) << word;
        EXPECT_EQ(PrintableName(name), AsShellReadsIt("bash", word)) << word;
        // Its last byte is none a trim of line ends, blanks and full stops
        // takes (the core's GetErrorMessage), nor a sentence's stop.
        EXPECT_EQ(std::string::npos, std::string("\r\n .,:;").find(word.back())) << word;
        // Nothing in it shows unlike its bytes.
        EXPECT_EQ(std::string::npos, word.find("\xe2\x80")) << word;
        EXPECT_EQ(std::string::npos, word.find("\xe2\x81")) << word;
        EXPECT_EQ(std::string::npos, word.find("\xef\xbb\xbf")) << word;
        // No command's lead in it.
        EXPECT_EQ(std::string::npos, word.find("un:")) << word;
        EXPECT_EQ(std::string::npos, word.find("ните:")) << word;
    }
    // A plain word stands as it is.
    EXPECT_EQ("/var/lib/qor", RepairWord("/var/lib/qor"));
    EXPECT_EQ("www-data=1/shop/1", RepairWord("www-data=1/shop/1"));
    EXPECT_EQ("'www-data=1/shop/1.'", RepairWord("www-data=1/shop/1."));
}

TEST(RepairRun, NamesTheProfileRootAndTheTerminalBelowIt)
{
    const std::string program = RepairWord(QOR_REPAIR_PROGRAM);
    EXPECT_EQ(program + " /var/lib/qor " + EffectiveUserName() + "=1/shop/1", RepairRun("/var/lib/qor/1/shop/1"));
    EXPECT_EQ(program + " /var/lib/qor " + EffectiveUserName() + "=1/shop/1", RepairRun("/var/lib/qor/1/shop/1/"));
    EXPECT_EQ(program + " '/var/lib/q r' '" + EffectiveUserName() + "=1/\\xcc/1'", RepairRun("/var/lib/q r/1/\xcc/1"));
    EXPECT_EQ(program + " /var/lib/qor " + EffectiveUserName(), RepairRunForUserLog("/var/lib/qor/log/x/"));
    EXPECT_EQ("чтобы исправить, выполните: " + RepairRun("/q/1/s/1"), RepairAdviceFor("/q/1/s/1"));
}

// A command root pastes acts only with the rights of the owner of what the
// kit named: a user's entry's through the repair run as that user, wherever
// it lies; root's as it stands, only where no user but root can change the
// way there (a sticky directory others write included, what stands in it
// root's), else none: a link swapped in would take root's command to an
// entry of a user's choosing. Whoever runs the kit, the same.
TEST(CommandOnPath, RunsWithTheOwnersRightsAndRootsOnlyOnRootsWay)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    test_support::CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const uid_t nobody = test_support::NobodyId();
    const auto made = [&](const std::string& name, mode_t mode, uid_t owner) {
        const std::string path = dir / name;
        return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0 && chown(path.c_str(), owner, -1) == 0;
    };
    const auto file = [&](const std::string& name, uid_t owner) {
        const std::string path = dir / name;
        FILE* made = fopen(path.c_str(), "w");
        return made != nullptr && fclose(made) == 0 && chown(path.c_str(), owner, -1) == 0;
    };
    ASSERT_TRUE(made("closed", 0755, 0) && file("closed/k", 0) && file("closed/theirs", nobody));
    ASSERT_TRUE(made("sticky", 01777, 0) && file("sticky/k", 0) && file("sticky/theirs", nobody));
    ASSERT_TRUE(made("open", 0777, 0) && file("open/k", 0));
    ASSERT_TRUE(made("nobodys", 0755, nobody) && file("nobodys/k", 0) && file("nobodys/own", nobody));
    ASSERT_EQ(0, symlink("closed", (dir / "link").c_str()));
    ASSERT_EQ(0, symlink("k", (dir / "closed/linked").c_str()));
    struct Row
    {
        const char* path;
        uid_t owner;
        bool roots;  // root's command stands as written
    };
    const Row rows[] = {
        {"closed/k", 0, true},          {"closed/theirs", nobody, false},
        {"sticky/k", 0, true},          {"sticky/theirs", nobody, false},
        {"open/k", 0, false},           {"nobodys/k", 0, false},
        {"nobodys/own", nobody, false}, {"link/k", 0, false},
        {"closed/linked", 0, true},     {"closed/../closed/k", 0, false},
        {"closed/missing", 0, false},
    };
    const std::string run = RepairWord(QOR_REPAIR_PROGRAM) + " --as nobody ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string path = dir / row.path;
        const std::string command = "chmod go= " + RepairWord(path);
        const std::string expected = row.owner != 0 ? run + command : row.roots ? command : "";
        EXPECT_EQ(expected, CommandOnPath(command, path, row.owner));
        EXPECT_EQ(expected.empty() ? kNoCommandOffRootsWay : AdviceToRun(expected),
                  AdviceToRunOn(command, path, row.owner));
        EXPECT_EQ(
            0, test_support::RunAsNobody([&] { return CommandOnPath(command, path, row.owner) == expected ? 0 : 1; }))
            << expected;
    }
}

// The section an older kit's layout names is one the README has: a heading
// of that very title.
TEST(OlderKitLayout, NamesASectionOfTheReadme)
{
    const std::string words = kOlderKitLayout;
    const size_t open = words.find("раздел \"");
    ASSERT_NE(std::string::npos, open) << words;
    const size_t begin = open + std::string("раздел \"").size();
    const std::string title = words.substr(begin, words.find('"', begin) - begin);
    EXPECT_EQ("Moving from an older kit", title);
    std::ifstream readme(README_FILE);
    ASSERT_TRUE(readme) << README_FILE;
    int headings = 0;
    for (std::string line; std::getline(readme, line);) {
        const size_t text = line.find_first_not_of('#');
        if (text > 0 && text != std::string::npos && line.compare(text, std::string::npos, " " + title) == 0)
            ++headings;
    }
    EXPECT_EQ(1, headings);
}

}  // namespace
