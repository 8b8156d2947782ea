// A site's handover as the README gives it, over the real kit against the
// loopback test centre: root's first start of the tool, the README's
// commands that hand the terminal to the register's user (here nobody, the
// README's first user, on a machine with no second), then the tool run by
// that user and by root again, all on one day. The
// commands are read from README.md itself, so that the site's steps and
// this test cannot drift apart.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_paths.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "ToolRun.h"
#include "common/date_time_text.h"
#include "common/foreign_entry.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/TracedOpens.h"

namespace {

using tessik_test::CToolRun;
using tessik_test::HasLine;
using tessik_test::Lines;

const std::string kSettings = std::string(QOR_SYSCONFDIR) + "/qor";
// The line of the tool's application once the framework is up: one a run.
const char kBootLine[] = "Инициализация приложения успешна !";

// The README's command that begins with start: the text of the first code
// span (between backticks) that does; empty when there is none.
std::string ReadmeCommand(const std::string& start)
{
    const std::string readme = test_support::ReadFile(std::string(QOR_SOURCE_DIR) + "/README.md");
    const size_t begin = readme.find("`" + start);
    if (begin == std::string::npos) return "";
    const size_t end = readme.find('`', begin + 1);
    return end == std::string::npos ? "" : readme.substr(begin + 1, end - begin - 1);
}

// The README's shell block that hands a terminal over (the one with
// "chown -R"), without its fences; empty when there is none.
std::string ReadmeHandOverBlock()
{
    // The block is a step of a numbered list: its lines are indented as its
    // fence is.
    const std::string readme = test_support::ReadFile(std::string(QOR_SOURCE_DIR) + "/README.md");
    const size_t line = readme.find("chown -R register1");
    const size_t begin = readme.rfind("```sh\n", line);
    const size_t end = readme.find("```", line);
    if (line == std::string::npos || begin == std::string::npos || end == std::string::npos) return "";
    const size_t indent = begin - (readme.rfind('\n', begin) + 1);
    std::string block;
    std::istringstream lines(readme.substr(begin + 6, end - (begin + 6)));
    for (std::string text; std::getline(lines, text);)
        block += text.erase(0, std::min(indent, text.find_first_not_of(' '))) + "\n";
    return block;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string ModeText(const std::string& path)
{
    struct stat info
    {};
    stat(path.c_str(), &info);
    char text[16];
    std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

class SiteHandover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
        // The register's user reaches the settings and the data directory,
        // as on a real machine. Asked before the centre's threads start.
        ASSERT_EQ(0, chmod(settings.Var().Path().c_str(), 0755));
        if (test_support::RunAsNobody([] { return access(kSettings.c_str(), X_OK); }) != 0)
            GTEST_SKIP() << "nobody cannot reach " << kSettings;
        ASSERT_TRUE(centre.Start()) << centre.Error();
        std::filesystem::copy_file(qor_test::CertFile("client.p12"), key,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(0, chmod(key.c_str(), 0600));
        // The README's terminal, root's settings file and a copy of the user's own.
        const std::string tool = "<QOR><Init Terminal=\"1\" Location=\"shop\" PartnerID=\"1\" KeyFilePath=\"" + key +
                                 "\" KeyPassword=\"" + qor_test::CertPassword() + "\" ConnectionString=\"" +
                                 centre.Endpoint() + "\"/></QOR>";
        settings.SetToolConfig(tool);
        settings.SetUserToolConfig("nobody", tool);
        settings.SetEnv({{"EchoURL", centre.PingUrl()},
                         {"ConnectTimeout", "5"},
                         {"SendRecvTimeout", "10"},
                         {"BackgndFlushPeriod", "600"},
                         {"FlushTimeout", "30"}});
        // The tool's log settings as installed.
        std::filesystem::copy_file(std::string(QOR_SOURCE_DIR) + "/tessik/tessik.logconf",
                                   kSettings + "/tessik.logconf", std::filesystem::copy_options::overwrite_existing);
    }

    void TearDown() override { std::filesystem::remove(key); }

    // Root's first start, which the handover follows.
    void FirstStart()
    {
        const auto lines = Lines(RunTool("").output);
        ASSERT_TRUE(HasLine(lines, "Echo: OK")) << ::testing::PrintToString(lines);
    }

    // The README's handover to the register's user, its paths those of this
    // test's settings and data; the second user's lines are left out.
    void HandOver()
    {
        std::string command;
        std::istringstream block(ReadmeHandOverBlock());
        for (std::string line; std::getline(block, line);)
            if (line.find("register2") == std::string::npos) command += line + "\n";
        ASSERT_NE("", command) << "README.md has no handover";
        std::string profile = settings.Profile();
        profile.pop_back();
        // The README names the user's own group as useradd makes it, by the
        // user's name; nobody's has another name.
        const group* own = getgrgid(getpwnam("nobody")->pw_gid);
        ASSERT_NE(nullptr, own) << "nobody has no group of its own";
        command = Replaced(command, "-g register1", std::string("-g ") + own->gr_name);
        command = Replaced(command, "register1", "nobody");
        command = Replaced(command, "/etc/qor", Quoted(kSettings));
        command = Replaced(command, "/var/lib/qor", Quoted(profile));
        test_support::CTempDir scratch;
        const CToolRun run = tessik_test::RunTool("sh", Quoted(scratch.Write("handover", command + "\n")));
        ASSERT_EQ(0, run.status) << command << "\n" << run.output;
    }

    // The tool run as the README has the register's user run it, the words
    // around (a trace's, root's) put in front of the repair: the tool is
    // closed to the user's own processes, a trace of the user's among them.
    std::vector<std::string> RunAsUser(const std::vector<std::string>& around = {}) const
    {
        const std::string repair = "qor-repair ";
        std::string command = ReadmeCommand(repair + "--as register1 ");
        EXPECT_NE("", command) << "README.md does not say how the register's user runs the tool";
        const size_t program = command.rfind(" tessik");
        if (program == std::string::npos || program + 7 != command.size()) {
            ADD_FAILURE() << "not a run of the tool: " << command;
            return {};
        }
        // This build's repair and tool for the installed ones.
        std::string words;
        for (const std::string& word : around) words += Quoted(word) + " ";
        command = words + Quoted(QOR_REPAIR_PROGRAM) + " " +
                  Replaced(command.substr(repair.size(), program - repair.size()), "register1", "nobody") + " " +
                  Quoted(TESSIK);
        return Lines(tessik_test::RunTool("env", command).output);
    }
    // Root's run of the tool.
    static CToolRun RunTool(const std::string& arguments) { return tessik_test::RunTool(TESSIK, arguments); }

    // The tool's day logs of user in its own directory of the profile's
    // "log" that exist: the day's the test began on, and today's when that
    // is another.
    std::vector<std::string> DayLogs(const std::string& user) const
    {
        std::vector<std::string> files;
        for (const std::string& day : {began, LocalDateTime14Now().substr(2, 6)}) {
            const std::string path = settings.Profile() + "log/" + user + "/" + day + ".tessik." + user + ".log";
            if (access(path.c_str(), F_OK) == 0 && (files.empty() || files.back() != path)) files.push_back(path);
        }
        return files;
    }
    std::string DayLog(const std::string& user) const
    {
        std::string text;
        for (const std::string& path : DayLogs(user)) text += test_support::ReadFile(path);
        return text;
    }

    const std::string began = LocalDateTime14Now().substr(2, 6);
    // The key file the README's handover gives its first user.
    const std::string key = kSettings + "/nobody.p12";
    qor_test::TestCentre centre{{qor_test::CertFile("server.pem"), "", qor_test::CertFile("ca.pem")}};
    tessik_test::CToolSettings settings;
};

size_t Count(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// The register's user's start, traced (by root, with the repair that starts
// it), opens no file in the settings directory but through the door's look
// at it (OpenedUnjudged), its own settings and every shared one among them.
TEST_F(SiteHandover, TheRegistersUsersStartReadsOnlyTheSettingsItJudged)
{
    FirstStart();
    HandOver();
    test_support::CTempDir scratch;
    const auto lines = RunAsUser(test_support::TraceOpensWords(scratch.Path()));
    EXPECT_TRUE(HasLine(lines, "Echo: OK")) << ::testing::PrintToString(lines);
    std::set<std::string> judged;
    EXPECT_EQ(std::vector<std::string>{}, test_support::OpenedUnjudged(scratch.Path(), kSettings, &judged));
    for (const char* name : {"qor.conf", "env_vars.xml", "tessik.nobody.xml", "tessik.logconf"})
        EXPECT_EQ(1u, judged.count(kSettings + "/" + name)) << name << " in " << ::testing::PrintToString(judged);
}

// Root's first start, then the register's user's run of the same tool on
// the same day: each run's lines are in a day log of its own user's.
TEST_F(SiteHandover, RootAndTheRegistersUserEachKeepTheirOwnDayLog)
{
    FirstStart();
    HandOver();
    const auto lines = RunAsUser();
    EXPECT_TRUE(HasLine(lines, "Echo: OK")) << ::testing::PrintToString(lines);

    const uid_t nobody = getpwnam("nobody")->pw_uid;
    for (const auto& user :
         {std::make_pair(std::string("root"), uid_t{0}), std::make_pair(std::string("nobody"), nobody)}) {
        SCOPED_TRACE(user.first);
        const std::string log = DayLog(user.first);
        EXPECT_EQ(1u, Count(log, kBootLine)) << log;
        const auto files = DayLogs(user.first);
        EXPECT_FALSE(files.empty());
        for (const std::string& file : files) {
            struct stat info
            {};
            ASSERT_EQ(0, lstat(file.c_str(), &info)) << file;
            EXPECT_EQ(user.second, info.st_uid) << file;
            EXPECT_EQ(0600u, info.st_mode & 07777) << file;
        }
    }
}

// The command the refused start's line ends in, from "выполните: " to the
// line's end, run by root's sh as printed: 0 when it ran, and the user's
// next start comes.
bool RepairsAsPrinted(const std::vector<std::string>& lines,
                      const std::function<std::vector<std::string>()>& startAgain)
{
    const std::string words = "; чтобы исправить, выполните: ";
    for (const std::string& line : lines) {
        const size_t at = line.find(words);
        if (line.rfind("QOR Initialization: FAILED", 0) != 0 || at == std::string::npos) continue;
        const std::string command = line.substr(at + words.size());
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return tessik_test::HasLine(startAgain(), "QOR Initialization: OK");
    }
    return false;
}

// A terminal root made (0700) and kept, run by the register's user: the
// refusal names its owner and mode and the terminal's repair, which, run as
// printed, lets the user's next start come.
TEST_F(SiteHandover, AUsersStartOnATerminalRootKeptSaysTheOwnerAndTheFix)
{
    FirstStart();
    HandOver();
    const std::string terminal = settings.Profile() + "1/shop/1";
    ASSERT_EQ(0, std::system(("chown -R root " + Quoted(terminal)).c_str()));
    ASSERT_EQ("0700", ModeText(terminal));
    const auto lines = RunAsUser();
    const std::string failed =
        "QOR Initialization: FAILED (Ошибка при создании директории профиля): Директория профиля " + terminal +
        " недоступна (";
    // The repair of the terminal for its user, nobody.
    std::string root = settings.Profile();
    root.pop_back();
    const std::string fix =
        "): владелец root, права 0700; чтобы исправить, выполните: " + RepairWord(QOR_REPAIR_PROGRAM) + " " +
        RepairWord(root) + " nobody=1/shop/1";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(failed, 0) == 0 && line.size() > fix.size() &&
               line.compare(line.size() - fix.size(), fix.size(), fix) == 0;
    })) << ::testing::PrintToString(lines);
    EXPECT_TRUE(RepairsAsPrinted(lines, [&] { return RunAsUser(); })) << ::testing::PrintToString(lines);
}

// The user's terminal missing (only root makes one): the refusal gives the
// terminal's repair, which, run as printed, makes it the user's, and the
// user's next start comes.
TEST_F(SiteHandover, AUsersStartOnAMissingTerminalGivesTheRepairThatMakesIt)
{
    FirstStart();
    HandOver();
    const std::string terminal = settings.Profile() + "1/shop/1";
    std::filesystem::remove_all(terminal);
    const auto lines = RunAsUser();
    EXPECT_TRUE(RepairsAsPrinted(lines, [&] { return RunAsUser(); })) << ::testing::PrintToString(lines);
    EXPECT_EQ("0700", ModeText(terminal));
}

// text as an XML attribute's value holds it.
std::string XmlValue(const std::string& text)
{
    std::string value;
    for (const char c : text) {
        switch (c) {
            case '&':
                value += "&amp;";
                break;
            case '<':
                value += "&lt;";
                break;
            case '"':
                value += "&quot;";
                break;
            case '\'':
                value += "&apos;";
                break;
            default:
                value += c;
        }
    }
    return value;
}

// Each entry directly in directory: its name, owner and inode.
std::set<std::string> Standing(const std::string& directory)
{
    std::set<std::string> standing;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        struct stat info
        {};
        lstat(entry.path().c_str(), &info);
        standing.insert(entry.path().filename().string() + " " + std::to_string(info.st_uid) + " " +
                        std::to_string(info.st_ino));
    }
    return standing;
}

// A Terminal the user's settings name holding what a shell reads or what
// shows unlike its bytes (a trailing "."; $(…), backquotes, quotes, ";",
// blanks; a bidirectional override, a zero-width character, a byte order
// mark), missing: the user's start, through the relay of --as, ends
// its line in the repair of that very terminal as the maker made it, the
// core's trim of its message and the tool's line changing nothing. From
// "выполните: " to the end of the line, pasted into dash and into bash as
// root, it makes that terminal the user's, 0700, and nothing else: no other
// terminal changes, nothing runs; the user's next start there comes.
TEST_F(SiteHandover, ATerminalNamedWithAShellsBytesGetsTheRepairOfThatTerminalAlone)
{
    FirstStart();
    HandOver();
    std::string root = settings.Profile();
    root.pop_back();
    const std::string shop = root + "/1/shop";
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    // Terminal 1 stands, nobody's: a trim of "1." would name it. The
    // repair's own table of names runs in repair_arguments_test.sh.
    const std::string names[] = {"1.",
                                 "1$(touch pwned)`touch pwned`'q' \"w\";touch pwned\xe2\x80\xae"
                                 "1\xe2\x80\x8b\xef\xbb\xbf."};
    const std::string words = "; чтобы исправить, выполните: ";
    for (const std::string& name : names) {
        SCOPED_TRACE(PrintableName(name));
        settings.SetUserToolConfig("nobody", "<QOR><Init Terminal=\"" + XmlValue(name) +
                                                 "\" Location=\"shop\" PartnerID=\"1\" KeyFilePath=\"" + key +
                                                 "\" KeyPassword=\"" + qor_test::CertPassword() +
                                                 "\" ConnectionString=\"" + centre.Endpoint() + "\"/></QOR>");
        const std::string terminal = shop + "/" + name;
        const std::string command =
            RepairWord(QOR_REPAIR_PROGRAM) + " " + RepairWord(root) + " " + RepairWord("nobody=1/shop/" + name);
        const auto lines = RunAsUser();
        const auto failed = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("QOR Initialization: FAILED (", 0) == 0;
        });
        ASSERT_NE(lines.end(), failed) << ::testing::PrintToString(lines);
        const size_t at = failed->rfind(words);
        ASSERT_NE(std::string::npos, at) << *failed;
        EXPECT_EQ(command, failed->substr(at + words.size())) << *failed;
        for (const char* shell : {"dash", "bash"}) {
            SCOPED_TRACE(shell);
            std::filesystem::remove_all(terminal);
            const std::set<std::string> before = Standing(shop);
            const test_support::CTempDir typed;
            const CToolRun run =
                tessik_test::RunTool(shell, "-s", failed->substr(at + words.size()) + "\n", typed.Path());
            EXPECT_EQ(0, run.status) << run.output;
            EXPECT_TRUE(std::filesystem::is_empty(typed.Path())) << "the paste ran more than the repair";
            struct stat made
            {};
            ASSERT_EQ(0, lstat(terminal.c_str(), &made)) << run.output;
            EXPECT_EQ(nobody, made.st_uid);
            EXPECT_EQ(0700u, made.st_mode & 07777);
            std::set<std::string> after = Standing(shop);
            after.erase(name + " " + std::to_string(made.st_uid) + " " + std::to_string(made.st_ino));
            EXPECT_EQ(before, after) << "the paste changed another terminal";
        }
    }
    // The last one the repair made is the user's to start on.
    EXPECT_TRUE(HasLine(RunAsUser(), "QOR Initialization: OK"));
}

// After the handover root's start is refused (-593): the directory that
// refused it, the terminal's with its owner and mode, is in root's own day
// log and on the tool's line, and the next line says what root's tool is
// for now.
TEST_F(SiteHandover, RootsRefusedStartAfterwardsSaysWhyAndWhatToDo)
{
    FirstStart();
    HandOver();
    const std::string terminal = settings.Profile() + "1/shop/1";
    const std::string refusal = "Директория профиля " + terminal +
                                " принадлежит другому пользователю (владелец nobody, права " + ModeText(terminal) +
                                "); " + kAnotherUsersTerminal;
    const auto lines = Lines(RunTool("").output);
    const auto failed = std::find(lines.begin(), lines.end(),
                                  "QOR Initialization: FAILED (Ошибка при создании директории профиля): " + refusal);
    ASSERT_NE(lines.end(), failed) << ::testing::PrintToString(lines);
    ASSERT_NE(lines.end(), failed + 1);
    EXPECT_EQ(
        "A terminal's directory is its user's alone: check this terminal as the user whose it is (qor-repair "
        "--as USER tessik), or name a terminal of this user's own in " +
            std::string(QOR_SYSCONFDIR) + "/qor/tessik.xml; tessik -logs needs no terminal",
        *(failed + 1));

    const std::string log = DayLog("root");
    EXPECT_EQ(2u, Count(log, kBootLine)) << log;
    EXPECT_NE(std::string::npos, log.find(refusal)) << log;
}

}  // namespace
