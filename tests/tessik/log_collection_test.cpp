// "-logs": the archive of a small profile tree, answers on standard input,
// read back with Python's zipfile.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

#include "ToolRun.h"
#include "common/date_time_text.h"
#include "log_collection.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "zip_archive.h"

using tessik_test::CToolSettings;
using tessik_test::RunTool;
namespace fs = std::filesystem;

namespace {

// The archives matching pattern (a glob), by file name: each entry as
// "name|content|extra field in hex". One reader for them all: it is slow to
// start.
std::map<std::string, std::set<std::string>> ReadZips(const std::string& pattern)
{
    const std::string script =
        "import glob, os, sys, zipfile\n"
        "for name in glob.glob(sys.argv[1]):\n"
        "    print(os.path.basename(name))\n"
        "    with zipfile.ZipFile(name) as z:\n"
        "        for i in z.infolist():\n"
        "            print(os.path.basename(name) + '|' + i.filename + '|' + z.read(i).decode() + '|' + "
        "i.extra.hex())\n";
    test_support::CTempDir scratch;
    const auto run = RunTool("python3", "'" + scratch.Write("read.py", script) + "' '" + pattern + "'");
    std::map<std::string, std::set<std::string>> archives;
    for (const std::string& line : tessik_test::Lines(run.output)) {
        const size_t bar = line.find('|');
        auto& entries = archives[line.substr(0, bar)];
        if (bar != std::string::npos) entries.insert(line.substr(bar + 1));
    }
    return archives;
}

// The entries of the one archive the tool wrote in directory; "<no
// archive>" when there is none.
std::set<std::string> ReadArchive(const std::string& directory)
{
    const auto archives = ReadZips(directory + "/logs-*.zip");
    return archives.size() == 1 ? archives.begin()->second : std::set<std::string>{"<no archive>"};
}

// The Unix extra field of a file changed at mtime, written by this process.
std::string UnixField(time_t mtime)
{
    struct stat info = {};
    info.st_mtime = mtime;
    const cslib::CZipArchive::UnixAttrs attrs(info);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&attrs);
    std::string hex;
    char pair[3];
    for (size_t i = 0; i < sizeof attrs; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

class LogCollection : public ::testing::Test
{
protected:
    // A profile tree: the host's log directory, two terminals' log
    // directories, a file outside any log directory, an old file, a link
    // loop and links leading outside the profile. The recent files were
    // changed minutes apart, so that each entry must carry its own file's
    // time.
    void MakeTree(const std::string& profile)
    {
        struct CFile
        {
            const char* name;
            const char* content;
            time_t age;  // seconds
        };
        const time_t now = time(nullptr);
        for (const CFile& file : {CFile{"log/host.log", "host", 0}, CFile{"10/shop/1/log/a.log", "one", 120},
                                  CFile{"10/shop/2/log/b.log", "two", 240}, CFile{"10/shop/2/base/qor.db3", "db", 0},
                                  CFile{"10/shop/2/log/old.log", "old", 40 * 86400}}) {
            const std::string path = profile + file.name;
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path) << file.content;
            const struct utimbuf changed = {now - file.age, now - file.age};
            utime(path.c_str(), &changed);
        }
        fs::create_directory_symlink(profile + "10", profile + "10/shop/loop");
        std::ofstream(outside / "secret.log") << "secret";
        fs::create_directories(outside / "log");
        std::ofstream(outside / "log/x.log") << "outside";
        fs::create_symlink(outside / "secret.log", profile + "log/link.log");
        fs::create_directory_symlink(outside.Path(), profile + "10/shop/3");
    }

    std::set<std::string> Collect(const std::string& answers)
    {
        const auto run = RunTool(TESSIK_STUB, "-logs", answers, work.Path());
        EXPECT_EQ(0, run.status) << run.output;
        output = run.output;
        return ReadArchive(work.Path());
    }

    // The entry of the profile's file `name`, with that file's own time.
    std::string Entry(const std::string& name, const std::string& content) { return Entry(name, content, name); }
    // The same, named entryName in the archive.
    std::string Entry(const std::string& name, const std::string& content, const std::string& entryName)
    {
        struct stat info = {};
        EXPECT_EQ(0, stat((settings.Profile() + name).c_str(), &info)) << name;
        return entryName + "|" + content + "|" + UnixField(info.st_mtime);
    }

    // The profile's files that the tool would collect with these filters.
    std::vector<CLogFile> Find(const std::string& partner, const std::string& location, const std::string& terminal)
    {
        std::vector<CLogFile> files;
        FindLogFiles("qor", 30, partner, location, terminal, files);
        return files;
    }

    CToolSettings settings;
    test_support::CTempDir work;
    test_support::CTempDir outside;
    std::string output;
};

TEST_F(LogCollection, DefaultsTakeRecentLogsOfEveryTerminalAndNoLink)
{
    MakeTree(settings.Profile());
    const auto entries = Collect("\n\n\n\n");
    EXPECT_EQ((std::set<std::string>{Entry("log/host.log", "host"), Entry("10/shop/1/log/a.log", "one"),
                                     Entry("10/shop/2/log/b.log", "two")}),
              entries)
        << output;
    EXPECT_NE(std::string::npos, output.find("Enter period (by default 30 days) : Enter PartnerID filter"));
    // The logs hold card holders' data: the archive is its user's alone.
    for (const auto& archive : fs::directory_iterator(work.Path()))
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, archive.status().permissions()) << archive.path();
}

TEST_F(LogCollection, FiltersAndPeriodChooseFiles)
{
    struct CRow
    {
        const char* answers;
        std::set<std::string> names;
    };
    const std::vector<CRow> rows = {
        {"30\n10\nshop\n2\n", {"log/host.log", "10/shop/2/log/b.log"}},
        {"60\n\n\n[2]\n", {"log/host.log", "10/shop/2/log/b.log", "10/shop/2/log/old.log"}},
        {"0\n\n\n\n", {}},
        // Periods that reach past 1970 or past 2038 from now: every file,
        // respectively none, whatever the width of time_t.
        {"100000\n\n\n\n", {"log/host.log", "10/shop/1/log/a.log", "10/shop/2/log/b.log", "10/shop/2/log/old.log"}},
        {"-100000\n\n\n\n", {}},
    };
    MakeTree(settings.Profile());
    for (const CRow& row : rows) {
        for (const auto& entry : fs::directory_iterator(work.Path())) fs::remove(entry.path());
        std::set<std::string> names;
        for (const std::string& entry : Collect(row.answers)) names.insert(entry.substr(0, entry.find('|')));
        EXPECT_EQ(row.names, names) << row.answers << output;
    }
}

TEST_F(LogCollection, AProfilePathWithAPlusIsTakenLiterally)
{
    const std::string var = settings.Var() / "a+b";
    std::ofstream(std::string(QOR_SYSCONFDIR) + "/qor/qor.conf") << "VAR=" << var << "\n";
    const std::string profile = var + "/lib/qor/";
    fs::create_directories(profile + "log");
    std::ofstream(profile + "log/host.log") << "host";
    struct stat info = {};
    stat((profile + "log/host.log").c_str(), &info);
    EXPECT_EQ((std::set<std::string>{"host.log|host|" + UnixField(info.st_mtime)}), Collect("\n\n\n\n")) << output;
}

TEST_F(LogCollection, ABadExpressionFailsBeforeAnyArchive)
{
    MakeTree(settings.Profile());
    EXPECT_EQ((std::set<std::string>{"<no archive>"}), Collect("\n(\n\n\n"));
    EXPECT_TRUE(fs::is_empty(work.Path()));
}

// The directory the tool runs in may be open to others: every name the
// archive could take is already there, a file another user prepared or a
// link to a file of the tool's user. The tool says so and writes nothing.
TEST_F(LogCollection, ANameAlreadyTakenIsLeftAsItWas)
{
    MakeTree(settings.Profile());
    ASSERT_EQ(0, chmod(work.Path().c_str(), 01777));
    const std::string victim = outside.Write("victim", "victim text");
    // A file of the tool's own user is added to (below): only another
    // user's is planted.
    const bool otherUser = test_support::CanBecomeNobody();
    const uid_t planter = otherUser ? getpwnam("nobody")->pw_uid : geteuid();
    for (const bool links : {false, true}) {
        SCOPED_TRACE(links ? "links" : "files");
        if (!links && !otherUser) continue;
        // Every second the run may start in, however slow the machine.
        std::vector<std::string> names;
        for (time_t when = time(nullptr) - 1, last = when + 300; when <= last; ++when) {
            names.push_back(work / ("logs-" + LocalDateTime14(when) + ".zip"));
            if (links) {
                ASSERT_EQ(0, symlink(victim.c_str(), names.back().c_str()));
            } else {
                std::ofstream(names.back()) << "planted";
                ASSERT_EQ(0, chmod(names.back().c_str(), 0666));
                ASSERT_EQ(0, chown(names.back().c_str(), planter, static_cast<gid_t>(-1)));
            }
        }
        const auto run = RunTool(TESSIK_STUB, "-logs", "\n\n\n\n", work.Path());
        // The tool's locale may translate the system's reason.
        const std::string refused = "Failed on open archive file : logs-";
        const size_t refusal = run.output.find(refused);
        EXPECT_NE(std::string::npos, refusal) << run.output;
        EXPECT_EQ(refusal + refused.size() + 14, run.output.find(".zip (", refusal)) << run.output;
        for (const std::string& name : names) {
            struct stat info;
            ASSERT_EQ(0, lstat(name.c_str(), &info)) << name;
            if (links) {
                EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
                continue;
            }
            EXPECT_EQ(0666u, info.st_mode & 07777) << name;
            EXPECT_EQ(planter, info.st_uid) << name;
            EXPECT_EQ("planted", test_support::ReadFile(name)) << name;
        }
        EXPECT_EQ("victim text", test_support::ReadFile(victim));
        EXPECT_EQ(names.size(),
                  static_cast<size_t>(std::distance(fs::directory_iterator(work.Path()), fs::directory_iterator())));
        for (const std::string& name : names) fs::remove(name);
    }
}

// Another user's tree may be walked, but what is packed from it is what its
// owner could read: its own files and the tool's user's. Elsewhere a file
// planted by someone else, a hard link or no regular file is left out with a
// line naming it.
TEST_F(LogCollection, OnlyFilesTheirDirectorysOwnerCouldReadArePacked)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    const uid_t third = nobody - 1;
    const std::string profile = settings.Profile();
    fs::create_directories(profile + "log");
    ASSERT_EQ(0, chmod((profile + "log").c_str(), 01777));
    fs::create_directories(profile + "9/b/1/log");
    for (const char* directory : {"9", "9/b", "9/b/1", "9/b/1/log"})
        ASSERT_EQ(0, chown((profile + directory).c_str(), nobody, static_cast<gid_t>(-1)));
    struct CFile
    {
        const char* name;
        uid_t owner;
        bool packed;
    };
    const uid_t self = geteuid();
    const std::vector<CFile> table = {
        {"log/host.log", self, true},          {"log/planted.log", nobody, false},
        {"log/linked.log", self, false},       {"9/b/1/log/own.log", nobody, true},
        {"9/b/1/log/tool.log", self, true},    {"9/b/1/log/third.log", third, false},
        {"9/b/1/log/pipe.log", nobody, false},
    };
    std::set<std::string> expected;
    for (const CFile& file : table) {
        const std::string path = profile + file.name;
        if (fs::path(path).filename() == "pipe.log")
            ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
        else
            std::ofstream(path) << file.name;
        ASSERT_EQ(0, chown(path.c_str(), file.owner, static_cast<gid_t>(-1)));
        if (file.packed) expected.insert(Entry(file.name, file.name));
    }
    ASSERT_EQ(0, link((profile + "log/linked.log").c_str(), (outside / "linked.log").c_str()));

    testing::internal::CaptureStdout();
    PackLogFiles(Find("9", ".*", ".*"), work / "collected.zip");
    const auto lines = tessik_test::Lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(expected, ReadZips(work / "collected.zip")["collected.zip"]);
    for (const CFile& file : table) {
        const std::string skipped = "Skipped file : " + profile + file.name + " (";
        const bool named = std::any_of(lines.begin(), lines.end(),
                                       [&](const std::string& line) { return line.rfind(skipped, 0) == 0; });
        EXPECT_EQ(!file.packed, named) << file.name;
    }
}

// The walk holds each directory open and the files are opened there: a log
// directory that its owner swaps for a link to root's private directory
// between the walk and the packing gives the files of the directory walked,
// never those behind the link.
TEST_F(LogCollection, ALogDirectorySwappedForALinkGivesNothingBehindIt)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    const std::string tree = settings.Profile() + "9";
    fs::create_directories(tree + "/b/1/log");
    std::ofstream(tree + "/b/1/log/victim.log") << "nobody's own";
    for (const std::string& path : {tree, tree + "/b", tree + "/b/1", tree + "/b/1/log", tree + "/b/1/log/victim.log"})
        ASSERT_EQ(0, chown(path.c_str(), nobody, static_cast<gid_t>(-1)));
    fs::create_directories(outside / "private");
    ASSERT_EQ(0, chmod((outside / "private").c_str(), 0700));
    ASSERT_EQ(0, chmod(outside.Write("private/victim.log", "root only").c_str(), 0600));
    const std::string entry = Entry("9/b/1/log/victim.log", "nobody's own", "victim.log");

    // nobody reaches its tree as on a register, through directories all may search.
    ASSERT_EQ(0, chmod(settings.Var().Path().c_str(), 0755));

    const std::vector<CLogFile> files = Find("9", ".*", ".*");
    const std::string log = tree + "/b/1/log";
    const std::string target = outside / "private";
    ASSERT_EQ(0, test_support::RunAsNobody([&] {
                  return rename(log.c_str(), (log + ".away").c_str()) == 0 && symlink(target.c_str(), log.c_str()) == 0
                             ? 0
                             : 1;
              }));
    PackLogFiles(files, work / "swapped.zip");
    EXPECT_EQ((std::set<std::string>{entry}), ReadZips(work / "swapped.zip")["swapped.zip"]);
}

// The tool's locale is KOI8-R; the console it reports to reads UTF-8: the
// system's reason why the archive cannot be made comes out readable.
TEST_F(LogCollection, AnArchiveThatCannotBeWrittenIsToldWhyInRussian)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string conf = std::string(QOR_SYSCONFDIR) + "/qor/qor.conf";
    if (test_support::RunAsNobody([&] { return access(conf.c_str(), R_OK) == 0 ? 0 : 1; }) != 0)
        GTEST_SKIP() << "nobody cannot read " << conf;
    // nobody reaches the (empty) profile through directories all may search;
    // the work directory is root's own.
    fs::create_directories(settings.Profile());
    ASSERT_EQ(0, chmod(settings.Var().Path().c_str(), 0755));
    const passwd* nobody = getpwnam("nobody");
    const std::string asNobody =
        "--reuid=" + std::to_string(nobody->pw_uid) + " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups";
    // The C library's texts in Russian whatever the caller's language list.
    const auto run = RunTool("setpriv", asNobody + " env -u LANGUAGE '" + TESSIK_STUB + "' -logs", "", work.Path());
    // The line follows the questions' prompts.
    const std::regex refused(" : Failed on open archive file : logs-[0-9]{14}\\.zip \\(Отказано в доступе\\)\n");
    EXPECT_TRUE(std::regex_search(run.output, refused)) << run.output;
}

// Two runs within one second share the archive's name: the second adds to
// the first's when it is the tool user's own (its mode kept); any other file
// of that name is left as it is and nothing is written.
TEST_F(LogCollection, ASecondRunAddsOnlyToTheToolUsersOwnArchive)
{
    struct CRow
    {
        const char* what;
        bool anotherUser;
        bool hardLinked;
        bool Added() const { return !anotherUser && !hardLinked; }
    };
    std::vector<CRow> rows = {{"own", false, false}, {"linked", false, true}};
    if (test_support::CanBecomeNobody()) rows.push_back({"other", true, false});
    MakeTree(settings.Profile());
    const std::string first = Entry("log/host.log", "host", "host.log");
    const std::set<std::string> both = {first, Entry("log/host.log", "host"), Entry("10/shop/1/log/a.log", "one")};
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = work / (std::string(row.what) + ".zip");
        PackLogFiles(Find("none", "none", "none"), name);
        ASSERT_EQ(0, chmod(name.c_str(), 0640));
        if (row.anotherUser) {
            ASSERT_EQ(0, chown(name.c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
        }
        if (row.hardLinked) {
            ASSERT_EQ(0, link(name.c_str(), (outside / row.what).c_str()));
        }
        const std::string before = test_support::ReadFile(name);

        try {
            PackLogFiles(Find("10", "shop", "1"), name);
            EXPECT_TRUE(row.Added());
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(row.Added());
            EXPECT_EQ(0u, std::string(error.what()).find("Failed on open archive file : " + name + " ("))
                << error.what();
            EXPECT_EQ(before, test_support::ReadFile(name));
        }
        struct stat info = {};
        ASSERT_EQ(0, stat(name.c_str(), &info));
        EXPECT_EQ(0640u, info.st_mode & 07777);
    }
    auto archives = ReadZips(work / "*.zip");
    for (const CRow& row : rows)
        EXPECT_EQ(row.Added() ? both : std::set<std::string>{first}, archives[std::string(row.what) + ".zip"])
            << row.what;
}

}  // namespace
