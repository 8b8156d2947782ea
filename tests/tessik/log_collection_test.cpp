// "-logs": the archive of a small profile tree, answers on standard input,
// read back with Python's zipfile.
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

#include "test_paths.h"
#include "ToolRun.h"
#include "common/date_time_text.h"
#include "log_collection.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/Watchdog.h"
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
    // An archive it cannot read ends it early, with the entries before.
    EXPECT_EQ(0, run.status) << pattern;
    std::map<std::string, std::set<std::string>> archives;
    for (const std::string& line : tessik_test::Lines(run.output)) {
        const size_t bar = line.find('|');
        auto& entries = archives[line.substr(0, bar)];
        if (bar != std::string::npos) entries.insert(line.substr(bar + 1));
    }
    return archives;
}

// The entry names of the archive at path, in the order they were written.
std::vector<std::string> ReadZipNames(const std::string& path)
{
    const std::string script =
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(i.filename)\n";
    test_support::CTempDir scratch;
    const auto run = RunTool("python3", "'" + scratch.Write("names.py", script) + "' '" + path + "'");
    EXPECT_EQ(0, run.status) << path;
    return tessik_test::Lines(run.output);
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

// Whether a line of lines leaves path out.
bool NamesSkipped(const std::vector<std::string>& lines, const std::string& path)
{
    const std::string skipped = "Skipped file : " + path + " (";
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(skipped, 0) == 0; });
}

// This process's descriptor limit, and so that of the programs it starts,
// lowered while it lives.
class CDescriptorLimit
{
public:
    explicit CDescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        struct rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        EXPECT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    }
    ~CDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }
    CDescriptorLimit(const CDescriptorLimit&) = delete;
    CDescriptorLimit& operator=(const CDescriptorLimit&) = delete;

private:
    struct rlimit m_old;
};

class LogCollection : public ::testing::Test
{
protected:
    // A profile tree: the host's log directory, two terminals' log
    // directories, a file outside any log directory, an old file, a link
    // loop and another user's link to a file outside the profile, which the
    // kit's walk does not follow. The recent files were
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
        fs::create_symlink(outside / "secret.log", profile + "log/link.log");
        ASSERT_EQ(0, lchown((profile + "log/link.log").c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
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

    // nobody's log directory "9/b/1/log", in a partner tree of its own that
    // it reaches as on a register, through directories all may search.
    std::string MakeNobodysLog()
    {
        const uid_t nobody = getpwnam("nobody")->pw_uid;
        const std::string tree = settings.Profile() + "9";
        fs::create_directories(tree + "/b/1/log");
        for (const std::string& path : {tree, tree + "/b", tree + "/b/1", tree + "/b/1/log"})
            EXPECT_EQ(0, chown(path.c_str(), nobody, static_cast<gid_t>(-1))) << path;
        EXPECT_EQ(0, chmod(settings.Var().Path().c_str(), 0755));
        return tree + "/b/1/log";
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
    std::vector<std::string> archives;
    for (const auto& archive : fs::directory_iterator(work.Path())) {
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, archive.status().permissions()) << archive.path();
        archives.push_back(archive.path().string());
    }
    // The last line names the archive written.
    ASSERT_EQ(1u, archives.size());
    const std::string named = "Logs archived: " + archives[0] + " (3 files)\n";
    EXPECT_EQ(output.size() - named.size(), output.rfind(named)) << output;
}

// Each user's programs log in a directory of that user's own in the
// profile's "log": the filter's "<dir>/log/.*" takes what lies there too.
TEST_F(LogCollection, EachUsersOwnDirectoryInTheProfilesLogIsTaken)
{
    MakeTree(settings.Profile());
    for (const char* user : {"root", "nobody"}) {
        const std::string own = settings.Profile() + "log/" + user;
        fs::create_directories(own);
        ASSERT_EQ(0, chmod(own.c_str(), 0700));
        ASSERT_EQ(0, chown(own.c_str(), getpwnam(user)->pw_uid, static_cast<gid_t>(-1)));
        std::ofstream(own + "/day." + user + ".log") << user;
        ASSERT_EQ(0, chown((own + "/day." + user + ".log").c_str(), getpwnam(user)->pw_uid, static_cast<gid_t>(-1)));
    }
    const auto entries = Collect("\n\n\n\n");
    for (const std::string user : {"root", "nobody"})
        EXPECT_EQ(1u, entries.count(Entry("log/" + user + "/day." + user + ".log", user))) << user << "\n" << output;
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
    for (const CFile& file : table) EXPECT_EQ(!file.packed, NamesSkipped(lines, profile + file.name)) << file.name;
}

// The files are opened in their directory reached again by name, with no
// link followed: a log directory that its owner swaps for a link to root's
// private directory between the walk and the packing gives nothing behind
// the link, and its file is named as left out.
TEST_F(LogCollection, ALogDirectorySwappedForALinkGivesNothingBehindIt)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string log = MakeNobodysLog();
    std::ofstream(log + "/victim.log") << "nobody's own";
    ASSERT_EQ(0, chown((log + "/victim.log").c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
    fs::create_directories(outside / "private");
    ASSERT_EQ(0, chmod((outside / "private").c_str(), 0700));
    ASSERT_EQ(0, chmod(outside.Write("private/victim.log", "root only").c_str(), 0600));

    const std::vector<CLogFile> files = Find("9", ".*", ".*");
    ASSERT_EQ(1u, files.size());
    const std::string target = outside / "private";
    ASSERT_EQ(0, test_support::RunAsNobody([&] {
                  return rename(log.c_str(), (log + ".away").c_str()) == 0 && symlink(target.c_str(), log.c_str()) == 0
                             ? 0
                             : 1;
              }));
    testing::internal::CaptureStdout();
    PackLogFiles(files, work / "swapped.zip");
    const auto lines = tessik_test::Lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::set<std::string>{}, ReadZips(work / "swapped.zip")["swapped.zip"]);
    EXPECT_TRUE(NamesSkipped(lines, log + "/victim.log"));
}

// A directory the archive cannot be made in ends the collection at once,
// before the questions and the walk. The tool's locale is KOI8-R; the
// console it reports to reads UTF-8: the system's reason comes out readable.
TEST_F(LogCollection, AnArchiveThatCannotBeWrittenIsToldWhyAtOnceInRussian)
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
    const auto lines = tessik_test::Lines(run.output);
    ASSERT_GE(lines.size(), 2u) << run.output;
    EXPECT_EQ((std::vector<std::string>{"Archiving logs:",
                                        "Cannot write the archive in " + work.Path() + " (Отказано в доступе)"}),
              std::vector<std::string>(lines.end() - 2, lines.end()));
}

// Two runs within one second share the archive's name: the second adds to
// the first's when it is the tool user's own and no one else may write it
// (its mode kept); any other file of that name is left as it is and nothing
// is written.
TEST_F(LogCollection, ASecondRunAddsOnlyToTheToolUsersOwnArchive)
{
    struct CRow
    {
        const char* what;
        bool anotherUser;
        bool hardLinked;
        mode_t mode;
        bool Added() const { return !anotherUser && !hardLinked && (mode & 022) == 0; }
    };
    std::vector<CRow> rows = {
        {"own", false, false, 0640}, {"linked", false, true, 0640}, {"writable", false, false, 0666}};
    if (test_support::CanBecomeNobody()) rows.push_back({"other", true, false, 0640});
    MakeTree(settings.Profile());
    const std::string first = Entry("log/host.log", "host", "host.log");
    const std::set<std::string> both = {first, Entry("log/host.log", "host"), Entry("10/shop/1/log/a.log", "one")};
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = work / (std::string(row.what) + ".zip");
        PackLogFiles(Find("none", "none", "none"), name);
        ASSERT_EQ(0, chmod(name.c_str(), row.mode));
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
        EXPECT_EQ(row.mode, info.st_mode & 07777);
    }
    auto archives = ReadZips(work / "*.zip");
    for (const CRow& row : rows)
        EXPECT_EQ(row.Added() ? both : std::set<std::string>{first}, archives[std::string(row.what) + ".zip"])
            << row.what;
}

// Below the profile directory a link is followed where the kit's walk
// follows it: root's or the tool user's, in a directory of root's or the
// tool user's that no one else may write (sticky or not), at most 40 on
// the way. One to a file gives that file under the link's own name. Any
// other, and a loop back into the tree, are left out with a line naming
// them.
TEST_F(LogCollection, LinksAreFollowedWhereTheKitsWalkFollowsThem)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    enum class CTarget
    {
        Directory,
        File,
        Above
    };
    struct CRow
    {
        const char* terminal;  // in 10/shop: its link "log", or "log/x.log" to a file, is the case
        const char* what;
        mode_t mode;
        bool nobodysDirectory;
        bool nobodysLink;
        int chain;  // links between it and its target
        CTarget target;
        bool followed;
    };
    const std::vector<CRow> rows = {
        {"7", "root's in root's sticky directory", 01777, false, false, 0, CTarget::Directory, false},
        {"8", "root's in root's closed directory", 0755, false, false, 0, CTarget::Directory, true},
        {"9", "forty links", 0755, false, false, 39, CTarget::Directory, true},
        {"10", "forty-one links", 0755, false, false, 40, CTarget::Directory, false},
        {"11", "another user's in root's sticky directory", 01777, false, true, 0, CTarget::Directory, false},
        {"12", "root's in a directory all may write", 0777, false, false, 0, CTarget::Directory, false},
        {"13", "root's in a directory its group may write", 0775, false, false, 0, CTarget::Directory, false},
        {"14", "root's in another user's directory", 0755, true, false, 0, CTarget::Directory, false},
        {"15", "back into the tree", 0755, false, false, 0, CTarget::Above, false},
        {"16", "to a file", 0755, false, false, 0, CTarget::File, true},
        {"17", "to a file through two more links", 0755, false, false, 2, CTarget::File, true},
        {"18", "another user's to a file", 01777, false, true, 0, CTarget::File, false},
    };
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    const std::string profile = settings.Profile();
    fs::create_directories(profile + "log");
    std::ofstream(profile + "log/host.log") << "host";
    // The links counted are the tree's own: none on the way to it.
    ASSERT_EQ(fs::path(profile + "log"), fs::canonical(profile + "log"));
    std::set<std::string> expected = {Entry("log/host.log", "host")};
    // The link of each row, the case.
    const auto linkOf = [&](const CRow& row) {
        return profile + "10/shop/" + row.terminal + (row.target == CTarget::File ? "/log/x.log" : "/log");
    };
    for (const CRow& row : rows) {
        const std::string link = linkOf(row);
        const std::string holder = fs::path(link).parent_path();
        fs::create_directories(holder);
        ASSERT_EQ(0, chmod(holder.c_str(), row.mode));
        std::string target = outside / (std::string("t") + row.terminal);
        if (row.target == CTarget::Above) {
            target = profile + "10";
        } else if (row.target == CTarget::File) {
            std::ofstream(target) << row.what;
        } else {
            fs::create_directories(target);
            std::ofstream(target + "/x.log") << row.what;
        }
        for (int i = 0; i < row.chain; ++i) {
            const std::string step = outside / ("c" + std::string(row.terminal) + "_" + std::to_string(i));
            ASSERT_EQ(0, symlink(target.c_str(), step.c_str()));
            target = step;
        }
        ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
        if (row.nobodysLink) {
            ASSERT_EQ(0, lchown(link.c_str(), nobody, static_cast<gid_t>(-1)));
        }
        if (row.nobodysDirectory) {
            ASSERT_EQ(0, chown(holder.c_str(), nobody, static_cast<gid_t>(-1)));
        }
        if (row.followed) expected.insert(Entry("10/shop/" + std::string(row.terminal) + "/log/x.log", row.what));
    }

    testing::internal::CaptureStdout();
    PackLogFiles(Find(".*", ".*", ".*"), work / "linked.zip");
    const auto lines = tessik_test::Lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(expected, ReadZips(work / "linked.zip")["linked.zip"]);
    for (const CRow& row : rows) EXPECT_EQ(!row.followed, NamesSkipped(lines, linkOf(row))) << row.what;
}

// Another user's file that is mostly holes (a sparse 1 TiB one reads as
// zeros for hours) is left out with a line; the tool user's own are taken
// whatever their holes.
TEST_F(LogCollection, AnotherUsersSparseFileIsLeftOut)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const test_support::CWatchdog watchdog("packing sparse files");
    struct CRow
    {
        const char* name;
        bool nobodys;
        off_t hole;  // before its last three bytes
        bool packed;
    };
    const std::vector<CRow> rows = {
        {"big.log", true, off_t{1} << 40, false},
        {"holed.log", true, 1 << 16, false},
        {"full.log", true, 0, true},
        {"own.log", false, 1 << 16, true},
    };
    const std::string log = MakeNobodysLog();
    // The temporary directory keeps a copy of the log files it removes: not
    // of these.
    struct CRemoved
    {
        std::vector<std::string> paths;
        ~CRemoved()
        {
            for (const std::string& path : paths) unlink(path.c_str());
        }
    } removed;
    std::set<std::string> expected;
    for (const CRow& row : rows) {
        const std::string path = log + "/" + row.name;
        removed.paths.push_back(path);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        const bool written = pwrite(fd, "end", 3, row.hole) == 3;
        close(fd);
        ASSERT_TRUE(written) << path;
        if (row.nobodys) {
            ASSERT_EQ(0, chown(path.c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
        }
        if (row.packed)
            expected.insert(Entry(std::string("9/b/1/log/") + row.name,
                                  std::string(static_cast<size_t>(row.hole), '\0') + "end", row.name));
    }

    testing::internal::CaptureStdout();
    PackLogFiles(Find("9", ".*", ".*"), work / "sparse.zip");
    const auto lines = tessik_test::Lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(expected, ReadZips(work / "sparse.zip")["sparse.zip"]);
    for (const CRow& row : rows) EXPECT_EQ(!row.packed, NamesSkipped(lines, log + "/" + row.name)) << row.name;
}

// A file that another user's writer appends to while it is packed reads on
// past the length it had when opened; it is read no further. One of /proc's,
// whose length is 0 whatever it reads, gives an empty entry.
TEST_F(LogCollection, AFileIsReadNoFurtherThanItsLengthWhenOpened)
{
    const int input = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    {
        cslib::CZipArchive archive(work / "growing.zip", "/proc/self");
        archive.AddFile(input, "/proc/self/status");
    }
    close(input);
    const auto entries = ReadZips(work / "growing.zip")["growing.zip"];
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(0u, entries.begin()->find("status||")) << *entries.begin();
}

// Another user nests directories in a partner tree of its own as deep as it
// likes, and the tool runs with few descriptors. It walks at any depth, and
// writes the archive; what lies deeper than a path may name it leaves out
// with a line (past 65535 bytes an entry's name no longer fits the archive,
// and minizip refuses it).
TEST_F(LogCollection, AnyDepthIsWalkedWithAFewDescriptors)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const test_support::CWatchdog watchdog("collecting from a deep tree");
    struct CRow
    {
        const char* what;
        size_t nameLength;
        int levels;
        bool packed;
    };
    const std::vector<CRow> rows = {
        {"700 levels", 1, 700, true},
        {"past the longest path", 250, 270, false},
    };
    const std::string log = MakeNobodysLog();
    fs::create_directories(settings.Profile() + "log");
    std::ofstream(settings.Profile() + "log/host.log") << "host";
    std::ofstream(log + "/top.log") << "top";
    const std::set<std::string> above = {Entry("log/host.log", "host"), Entry("9/b/1/log/top.log", "top")};
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name(row.nameLength, 'd');
        // GNU rm removes a tree of any depth; std::filesystem fails on a
        // path past PATH_MAX.
        struct CNest
        {
            std::string top;
            ~CNest() { RunTool("rm", "-rf '" + top + "'"); }
        } nest{log + "/" + name};
        ASSERT_EQ(0, test_support::RunAsNobody([&] {
                      if (chdir(log.c_str()) != 0) return 1;
                      for (int level = 0; level < row.levels; ++level)
                          if (mkdir(name.c_str(), 0755) != 0 || chdir(name.c_str()) != 0) return 1;
                      const int fd = open("deep.log", O_WRONLY | O_CREAT | O_EXCL, 0644);
                      return fd >= 0 && write(fd, "deep", 4) == 4 && close(fd) == 0 ? 0 : 1;
                  }));
        std::set<std::string> expected = above;
        if (row.packed) {
            std::string deep = "9/b/1/log";
            for (int level = 0; level < row.levels; ++level) deep += "/" + name;
            expected.insert(Entry(deep + "/deep.log", "deep"));
        }
        std::set<std::string> entries;
        {
            const CDescriptorLimit limit(64);
            entries = Collect("\n\n\n\n");
        }
        EXPECT_EQ(expected, entries) << output.substr(0, 1000);
        const bool named = output.find("Skipped file : " + log + "/" + name + "/") != std::string::npos;
        EXPECT_EQ(!row.packed, named) << output.substr(0, 1000);
        for (const auto& archive : fs::directory_iterator(work.Path())) fs::remove(archive.path());
    }
}

// Each directory's entries are taken in the order the file system lists
// them, a directory walked through where it is met: a file listed after a
// directory comes after the files below that directory.
TEST_F(LogCollection, FilesComeInTheOrderTheWalkMeetsThem)
{
    const std::string log = settings.Profile() + "log";
    fs::create_directories(log);
    // Whether the listing of log has a file both before and after a
    // directory; the file system chooses the order.
    const auto interleaved = [&] {
        bool file = false;
        bool directoryAfterFile = false;
        for (const auto& entry : fs::directory_iterator(log)) {
            if (entry.is_directory())
                directoryAfterFile = directoryAfterFile || file;
            else if (directoryAfterFile)
                return true;
            else
                file = true;
        }
        return false;
    };
    for (int i = 0; i < 64 && !interleaved(); ++i) {
        const std::string n = std::to_string(i);
        fs::create_directories(log + "/d" + n + "/e");
        std::ofstream(log + "/f" + n + ".log") << "f";
        std::ofstream(log + "/d" + n + "/g.log") << "g";
        std::ofstream(log + "/d" + n + "/e/h.log") << "h";
    }
    ASSERT_TRUE(interleaved());
    std::vector<std::string> expected;
    std::vector<std::string> expectedNames;
    const std::function<void(const fs::path&)> walk = [&](const fs::path& directory) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.is_directory()) {
                walk(entry.path());
            } else {
                expected.push_back(entry.path().string());
                expectedNames.push_back(entry.path().lexically_relative(log).string());
            }
        }
    };
    walk(log);

    const std::vector<CLogFile> files = Find(".*", ".*", ".*");
    std::vector<std::string> found;
    for (const CLogFile& file : files) found.push_back(file.path);
    EXPECT_EQ(expected, found);
    PackLogFiles(files, work / "ordered.zip");
    EXPECT_EQ(expectedNames, ReadZipNames(work / "ordered.zip"));
}

// Whether another user's file is sparse is told by its holes, not by its
// block count: a compressing file system, or one that counts no blocks,
// keeps a dense file in fewer blocks than its length.
TEST(LogFileRule, AnotherUsersFileIsLeftOutForAHoleNotForItsBlockCount)
{
    struct CRow
    {
        const char* what;
        bool toolUsers;
        blkcnt_t blocks;
        off_t firstHole;
        bool packed;
    };
    const off_t size = off_t{1} << 20;
    const std::vector<CRow> rows = {
        {"dense, no block counted", false, 0, size, true},
        {"dense, compressed to an eighth", false, size / 512 / 8, size, true},
        {"a hole at its start", false, size / 512, 0, false},
        {"a hole before its end", false, size / 512, size - 4096, false},
        {"the tool user's, holes only", true, 0, 0, true},
    };
    for (const CRow& row : rows) {
        struct stat info = {};
        info.st_mode = S_IFREG | 0644;
        info.st_nlink = 1;
        info.st_uid = row.toolUsers ? geteuid() : geteuid() + 1;
        info.st_size = size;
        info.st_blocks = row.blocks;
        std::string why;
        EXPECT_EQ(row.packed, IsPackable(info, row.firstHole, info.st_uid, &why)) << row.what << ": " << why;
    }
}

// Another user names entries in their tree as they like: a name holding an
// escape sequence, a bell, a newline and C1 controls (as UTF-8 and as lone
// bytes) reaches the console as one line, those bytes written as escapes,
// and forges no line of its own.
TEST_F(LogCollection, ANameWithControlBytesPrintsAsOneEscapedLine)
{
    const std::string log = settings.Profile() + "log";
    fs::create_directories(log);
    // No regular file: named as left out.
    const std::string name =
        "\x1b]0;title\x07\x1b[2J\nQOR Initialization: OK\x1b[31m\xc2\x9b"
        "2J\x9d"
        "0;t\xc2\x9c.log";
    ASSERT_EQ(0, mkfifo((log + "/" + name).c_str(), 0644));
    const auto run = RunTool(TESSIK_STUB, "-logs", "\n\n\n\n", work.Path());
    EXPECT_EQ(std::string::npos, run.output.find_first_of("\x1b\x07\x9b\x9c\x9d")) << run.output;
    const std::string escaped =
        "\\x1b]0;title\\x07\\x1b[2J\\nQOR Initialization: OK\\x1b[31m\\xc2\\x9b2J\\x9d0;t\\xc2\\x9c.log";
    const auto lines = tessik_test::Lines(run.output);
    const auto named = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("Skipped file : " + log + "/" + escaped + " (") != std::string::npos;
    });
    EXPECT_EQ(1, named) << run.output;
    EXPECT_EQ(
        1, std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.find("QOR Initialization") != std::string::npos; }))
        << run.output;
}

// A tree deep enough that the regular expression library gives up matching
// the filter ".*" against its paths stops nothing: the rest is packed, and
// the deep file is either packed too or named in a line.
TEST_F(LogCollection, APathTooDeepForTheFilterStopsNothing)
{
    const test_support::CWatchdog watchdog("collecting past the filter's depth");
    const std::string log = settings.Profile() + "log";
    fs::create_directories(log);
    std::ofstream(log + "/host.log") << "host";
    // GNU rm removes a tree of any depth.
    struct CNest
    {
        std::string top;
        ~CNest() { RunTool("rm", "-rf '" + top + "'"); }
    } nest{log + "/d"};
    int fd = open(log.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string deep = "log";
    for (int level = 0; level < 1500 && fd >= 0; ++level) {
        const int next = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        close(fd);
        fd = next;
        deep += "/d";
    }
    ASSERT_GE(fd, 0);
    const int file = openat(fd, "deep.log", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    close(fd);
    ASSERT_TRUE(file >= 0 && write(file, "deep", 4) == 4 && close(file) == 0);

    const auto entries = Collect("\n\n\n\n");
    EXPECT_EQ(1u, entries.count(Entry("log/host.log", "host", "host.log"))) << output.substr(0, 1000);
    const bool packed = entries.count(Entry(deep + "/deep.log", "deep", deep.substr(4) + "/deep.log")) == 1;
    const bool named = output.find("Skipped file : " + settings.Profile() + deep + "/deep.log (") != std::string::npos;
    EXPECT_NE(packed, named) << output.substr(0, 1000);
}

// Of the entries one directory leaves out, at the walk or at the packing,
// three are named and one line counts the rest: another user's directory
// of hundreds of hard links prints a few lines. Each directory counts its
// own, one inside another included.
TEST_F(LogCollection, ADirectorysEntriesLeftOutAreNamedThreeThenCounted)
{
    struct CRow
    {
        const char* directory;  // in the profile
        int count;
        bool atPacking;  // regular files at the walk, made pipes before the packing
    };
    const std::vector<CRow> rows = {
        {"log/three", 3, false},      {"log/four", 4, false},    {"log/many", 40, false},
        {"log/many/below", 5, false}, {"log/changed", 12, true},
    };
    const std::string profile = settings.Profile();
    for (const CRow& row : rows) {
        fs::create_directories(profile + row.directory);
        for (int i = 0; i < row.count; ++i) {
            const std::string path = profile + row.directory + "/p" + std::to_string(i) + ".log";
            if (row.atPacking)
                std::ofstream(path) << "changed";
            else
                ASSERT_EQ(0, mkfifo(path.c_str(), 0644)) << path;
        }
    }
    testing::internal::CaptureStdout();
    const std::vector<CLogFile> files = Find(".*", ".*", ".*");
    const auto walked = tessik_test::Lines(testing::internal::GetCapturedStdout());
    for (const CRow& row : rows)
        if (row.atPacking)
            for (int i = 0; i < row.count; ++i) {
                const std::string path = profile + row.directory + "/p" + std::to_string(i) + ".log";
                ASSERT_TRUE(fs::remove(path) && mkfifo(path.c_str(), 0644) == 0) << path;
            }
    testing::internal::CaptureStdout();
    PackLogFiles(files, work / "changed.zip");
    const auto packed = tessik_test::Lines(testing::internal::GetCapturedStdout());

    size_t expectedLines = 0;
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.directory);
        expectedLines += static_cast<size_t>(std::min(row.count, 4));
        const auto& lines = row.atPacking ? packed : walked;
        const std::string directory = profile + row.directory;
        const auto named = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("Skipped file : " + directory + "/p", 0) == 0;
        });
        EXPECT_EQ(std::min(row.count, 3), named);
        const auto counted = std::count(lines.begin(), lines.end(),
                                        "Skipped files : " + std::to_string(row.count - 3) + " more in " + directory);
        EXPECT_EQ(row.count > 3 ? 1 : 0, counted);
    }
    // No other line.
    EXPECT_EQ(expectedLines, walked.size() + packed.size());
}

// A log directory holds as many names as whoever may write it makes: the
// walk reads so many of each directory and no more, and says so; a
// directory of that many is walked whole, without the line.
TEST_F(LogCollection, ADirectoryIsReadNoFurtherThanSoManyNames)
{
    const std::string profile = settings.Profile();
    const struct
    {
        const char* directory;  // in the profile
        int count;
    } rows[] = {{"log/full", 16384}, {"log/over", 16390}};
    for (const auto& row : rows) {
        fs::create_directories(profile + row.directory);
        for (int i = 0; i < row.count; ++i) {
            const int fd = open((profile + row.directory + "/f" + std::to_string(i) + ".log").c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
        }
    }
    testing::internal::CaptureStdout();
    const std::vector<CLogFile> files = Find(".*", ".*", ".*");
    const auto walked = tessik_test::Lines(testing::internal::GetCapturedStdout());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.directory);
        const std::string directory = profile + row.directory;
        const auto taken = std::count_if(
            files.begin(), files.end(), [&](const CLogFile& file) { return file.path.rfind(directory + "/", 0) == 0; });
        EXPECT_EQ(std::min(row.count, 16384), taken);
        const auto said =
            std::count(walked.begin(), walked.end(), "Skipped files : all past the first 16384 names in " + directory);
        EXPECT_EQ(row.count > 16384 ? 1 : 0, said);
    }
}

// The filter is met at the log directories, no deeper than a terminal's:
// a directory named "log" deeper than that, outside a terminal's log
// directory, is not walked into, and what lies below a log directory the
// filter takes is, at any depth. The older kit's shared log that the move
// set aside, and what the repair set aside of other users' beside a
// terminal, are not walked at all, not even named.
TEST_F(LogCollection, LogDirectoriesLieNoDeeperThanATerminals)
{
    struct CRow
    {
        const char* name;
        bool packed;
    };
    const std::vector<CRow> rows = {
        {"log/host.log", true},
        {"log/old/log/kept.log", true},
        {"10/shop/2/log/a.log", true},
        {"10/shop/2/log/sub/log/b.log", true},
        {"10/log/c.log", false},
        {"10/shop/log/d.log", false},
        {"10/shop/2/base/log/e.log", false},
        {"10/shop/2/x/y/log/f.log", false},
        // The move from an older kit's shared log, set aside for root.
        {"log.older-20261216084702/log/g.log", false},
        {"log.older-20261216084702/10/shop/log/h.log", false},
        {"log.older-20261216084702/root/i.log", false},
        // Other users' entries the repair set aside beside a terminal, for root.
        {"10/shop/2.older-20261216084702/log/j.log", false},
        {"10/shop/2.older-20261216084702-abcdef/log/k.log", false},
    };
    std::set<std::string> expected;
    for (const CRow& row : rows) {
        const std::string path = settings.Profile() + row.name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << row.name;
        if (row.packed) expected.insert(Entry(row.name, row.name));
    }
    // Outside a log directory nothing deeper than a terminal's log directory
    // is looked at: not even a link the walk would not follow.
    for (const std::string& link :
         {settings.Profile() + "10/shop/2/x/y/link", settings.Profile() + "log.older-20261216084702/link-to-env"}) {
        fs::create_symlink(outside.Path(), link);
        ASSERT_EQ(0, lchown(link.c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
    }
    EXPECT_EQ(expected, Collect("\n\n\n\n"));
    EXPECT_EQ(std::string::npos, output.find("Skipped")) << output;
}

// Whether text is well-formed UTF-8, as the C library's converter reads it.
bool IsUtf8(const std::string& text)
{
    const iconv_t converter = iconv_open("UTF-8", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(text.size() * 4 + 4);
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    const bool converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    return converted && inLeft == 0;
}

// A working directory removed under the tool: it asks for none for an
// absolute path, and the system's reason why the archive cannot be made
// there comes out readable from the tool's KOI8-R locale. The child shell
// enters the directory and removes it: this process's own stays.
TEST_F(LogCollection, ARemovedWorkingDirectoryGivesReadableLines)
{
    fs::create_directories(settings.Profile() + "log");
    std::ofstream(settings.Profile() + "log/host.log") << "host";
    const std::string gone = work / "gone";
    fs::create_directory(gone);
    const auto run = RunTool(
        "/bin/sh", "-c 'rmdir \"$PWD\" && exec env -u LANGUAGE \"$0\" -logs' '" + std::string(TESSIK_STUB) + "'",
        "\n\n\n\n", gone);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(IsUtf8(run.output)) << run.output;
    const std::regex refused(
        ": Failed on open archive file : logs-[0-9]{14}\\.zip \\(Нет такого файла или каталога\\)\n");
    EXPECT_TRUE(std::regex_search(run.output, refused)) << run.output;
}

}  // namespace
