// "-logs": the archive of a small profile tree, answers on standard input,
// read back with Python's zipfile.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ToolRun.h"
#include "common/date_time_text.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "zip_archive.h"

using tessik_test::CToolSettings;
using tessik_test::RunTool;
namespace fs = std::filesystem;

namespace {

// Each entry of the one archive in directory as "name|content|extra field
// in hex"; "<no archive>" when there is none.
std::set<std::string> ReadArchive(const std::string& directory)
{
    const std::string script =
        "import glob, sys, zipfile\n"
        "names = glob.glob(sys.argv[1] + '/logs-*.zip')\n"
        "if len(names) != 1: print('<no archive>'); sys.exit(0)\n"
        "with zipfile.ZipFile(names[0]) as z:\n"
        "    for i in z.infolist(): print(i.filename + '|' + z.read(i).decode() + '|' + i.extra.hex())\n";
    test_support::CTempDir scratch;
    const auto run = RunTool("python3", "'" + scratch.Write("read.py", script) + "' '" + directory + "'");
    const auto lines = tessik_test::Lines(run.output);
    return std::set<std::string>(lines.begin(), lines.end());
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
    std::string Entry(const std::string& name, const std::string& content)
    {
        struct stat info = {};
        EXPECT_EQ(0, stat((settings.Profile() + name).c_str(), &info)) << name;
        return name + "|" + content + "|" + UnixField(info.st_mtime);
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
    const uid_t planter = test_support::CanBecomeNobody() ? getpwnam("nobody")->pw_uid : geteuid();
    for (const bool links : {false, true}) {
        SCOPED_TRACE(links ? "links" : "files");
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

}  // namespace
