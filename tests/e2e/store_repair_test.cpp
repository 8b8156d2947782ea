// What a start refuses at the store's names and leaves whole, put right by
// the one repair the refusal prints: run by sh exactly as printed, it leads
// to a start, and what stood there is kept whole at its aside name, rows
// only in a -wal included, which sqlite3 reads there.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KitWorld.h"
#include "common/repair_command.h"
#include "support/AsNobody.h"
#include "support/SqliteCli.h"

namespace e2e_test {
namespace {

using test_support::Cli;
using test_support::ReadFile;
using test_support::RunAsNobody;

class StoreRepair : public KitWorld
{
protected:
    void SetUp() override
    {
        if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
        KitWorld::SetUp();
        ASSERT_EQ(0, chmod(var.Path().c_str(), 0755));
    }

    std::string Base() const { return TerminalDirectory() + "/base"; }

    // A start refused (-598) with a line holding what, then the line's
    // command, which must be the one repair for the terminal, run by sh as
    // printed: its exit status.
    void RefusedThenRepaired(const std::string& what)
    {
        const HostRun refused = Host({});
        ASSERT_EQ("init: result -598", refused.Line("init:")) << refused.output;
        const std::string log = ReadFile(var / ("lib/" + profile + "/log/kit_host.log"));
        const std::string advice = RepairAdviceFor(TerminalDirectory());
        const size_t at = log.find(what + "; " + advice + "\n");
        ASSERT_NE(std::string::npos, at) << what << "\n" << log;
        const std::string command = RepairRun(TerminalDirectory());
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << ": " << status;
    }

    // The start after the repair comes.
    void StartsAgain(const std::vector<std::string>& steps, HostRun* run)
    {
        *run = Host(steps);
        ASSERT_EQ(0, run->status) << run->output;
        ASSERT_EQ("init: result 0", run->Line("init:"));
        const struct stat store = StatOf(StorePath());
        EXPECT_EQ(0u, store.st_uid);
        EXPECT_EQ(0600u, store.st_mode & 07777);
        EXPECT_EQ(1u, store.st_nlink);
    }

    // An offline accrual committed to the store by a start killed right
    // after the commit, so that it stands only in the -wal: its ID.
    std::string AccrualOnlyInTheWal()
    {
        StopCentre();
        const HostRun killed = Host({"accrue-offline", "commit"}, "offline.committed:1");
        EXPECT_NE(0, killed.status) << killed.output;
        const std::string id = IdOf(killed.Line("accrue-offline "));
        // The store's own file, read alone, does not hold it yet.
        const std::string alone = scratch / "alone.db3";
        std::filesystem::copy_file(StorePath(), alone, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ("0", Cli(alone, "SELECT count(*) FROM ALL_OPERATIONS WHERE ID='" + id + "'"));
        EXPECT_EQ(0, unlink(alone.c_str()));
        return id;
    }

    static struct stat StatOf(const std::string& path)
    {
        struct stat info
        {};
        lstat(path.c_str(), &info);
        return info;
    }

    // The path in base of the entry whose inode is inode; empty when none.
    std::string InBase(ino_t inode) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(Base()))
            if (StatOf(entry.path()).st_ino == inode) return entry.path();
        return "";
    }
};

// The store's own file has a second hard link in a root-only directory, as
// a backup by links leaves it, and the last operation stands only in its
// -wal: the repair sets the store aside with its -wal, and sqlite3 reads
// the operation at the aside name.
TEST_F(StoreRepair, LinkedStoreIsSetAsideWithTheRowsOnlyInItsWal)
{
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    const std::string id = AccrualOnlyInTheWal();
    ASSERT_FALSE(id.empty());
    const std::string backup = scratch / "backup";
    ASSERT_EQ(0, mkdir(backup.c_str(), 0700));
    ASSERT_EQ(0, link(StorePath().c_str(), (backup + "/qor.db3").c_str()));
    const ino_t store = StatOf(StorePath()).st_ino;

    ASSERT_NO_FATAL_FAILURE(RefusedThenRepaired(
        "qor.db3 не открыт: у файла несколько жёстких ссылок (владелец root, права 0600, жёстких ссылок: 2)"));
    HostRun next;
    ASSERT_NO_FATAL_FAILURE(StartsAgain({"rows"}, &next));
    EXPECT_TRUE(next.Line("row " + id + ":").empty()) << next.output;
    const std::string aside = InBase(store);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ("1", Cli(aside, "SELECT count(*) FROM ALL_OPERATIONS WHERE ID='" + id + "'"));
}

// Nobody holds the kit's store open for writing from when an earlier kit
// left it open to all, and writes through that descriptor after the repair:
// the store the kit then starts on is out of its reach, whole, every row
// kept.
TEST_F(StoreRepair, StoreOthersHoldOpenForWritingIsOutOfReachOnceRepaired)
{
    const HostRun stored = Host({"accrue-offline", "commit", "rows"});
    ASSERT_EQ(0, stored.status) << stored.output;
    const std::string id = IdOf(stored.Line("accrue-offline "));
    ASSERT_FALSE(id.empty()) << stored.output;
    for (const char* directory : {"", "/base", "/log"})
        ASSERT_EQ(0, chmod((TerminalDirectory() + directory).c_str(), 0777));
    ASSERT_EQ(0, chmod(StorePath().c_str(), 0666));
    test_support::CHeldForWriting held(StorePath(), false);
    ASSERT_TRUE(held.Holding());

    ASSERT_NO_FATAL_FAILURE(
        RefusedThenRepaired("qor.db3 не открыт: доступен на запись группе или остальным (владелец root, права 0666)"));
    ASSERT_TRUE(held.Overwrite(std::string(4000, 'n')));
    HostRun next;
    ASSERT_NO_FATAL_FAILURE(StartsAgain({"rows"}, &next));
    EXPECT_FALSE(next.Line("row " + id + ":").empty()) << next.output;
    EXPECT_EQ("ok", Cli(StorePath(), "PRAGMA integrity_check"));
}

// Nobody's file that is no database at the store's name, the aside names
// of the next seconds taken in advance: set aside whole, nobody's still,
// and the kit makes a fresh store.
TEST_F(StoreRepair, AnotherUsersJunkIsSetAsideWholeThoughItsAsideNamesAreTaken)
{
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    for (const char* directory : {"", "/base", "/log"})
        ASSERT_EQ(0, chmod((TerminalDirectory() + directory).c_str(), 0777));
    for (const char* ending : {"", "-wal", "-shm", "-journal"}) unlink((StorePath() + ending).c_str());
    const std::string store = StorePath();
    const std::time_t now = std::time(nullptr);
    ASSERT_EQ(0, RunAsNobody([&] {
                  const int fd = open(store.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                  if (fd < 0 || write(fd, "junk", 4) != 4 || fchmod(fd, 0666) != 0 || close(fd) != 0) return 1;
                  for (std::time_t second = now; second < now + 120; ++second) {
                      struct tm local;
                      char stamp[16];
                      std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", localtime_r(&second, &local));
                      if (mkdir((store + ".older-" + stamp).c_str(), 0777) != 0) return 2;
                  }
                  return 0;
              }));
    const struct stat junk = StatOf(StorePath());

    ASSERT_NO_FATAL_FAILURE(
        RefusedThenRepaired("qor.db3 не открыт: принадлежит другому пользователю (владелец nobody, права 0666)"));
    HostRun next;
    ASSERT_NO_FATAL_FAILURE(StartsAgain({}, &next));
    const std::string aside = InBase(junk.st_ino);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(junk.st_uid, StatOf(aside).st_uid);
    EXPECT_EQ("junk", ReadFile(aside));
}

// What SQLite cannot read at the store's name, or the kit's own -wal with
// no store: set aside whole, never read into a fresh store, never deleted.
struct Unreadable
{
    const char* name;
    const char* kept;  // the ending of the file kept whole at an aside name
    const char* says;  // in the refusal, after the store's path ("" for the -wal's)
};

void PrintTo(const Unreadable& unreadable, std::ostream* out)
{
    *out << unreadable.name;
}

class UnreadableStore : public StoreRepair, public ::testing::WithParamInterface<Unreadable>
{};

TEST_P(UnreadableStore, IsSetAsideWholeAndAFreshStoreMade)
{
    const Unreadable& unreadable = GetParam();
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    if (std::string(unreadable.kept) == "-wal") {
        ASSERT_FALSE(AccrualOnlyInTheWal().empty());
        ASSERT_EQ(0, unlink(StorePath().c_str()));
    } else {
        for (const char* ending : {"-wal", "-shm"}) unlink((StorePath() + ending).c_str());
        std::ofstream(StorePath(), std::ios::trunc) << std::string(8192, 'j');
    }
    const std::string kept = StorePath() + unreadable.kept;
    const struct stat before = StatOf(kept);
    const std::string text = ReadFile(kept);

    const std::string says = *unreadable.says != '\0' ? std::string(unreadable.says)
                                                      : "его нет, а рядом лежит " + kept +
                                                            " (владелец root, права 0600), который не "
                                                            "воспроизводится в новую базу данных";
    ASSERT_NO_FATAL_FAILURE(RefusedThenRepaired("qor.db3 не открыт: " + says));
    HostRun next;
    ASSERT_NO_FATAL_FAILURE(StartsAgain({}, &next));
    const std::string aside = InBase(before.st_ino);
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(text == ReadFile(aside));
}

INSTANTIATE_TEST_SUITE_P(E2e, UnreadableStore,
                         ::testing::Values(Unreadable{"NotADatabase", "", "file is not a database"},
                                           Unreadable{"OwnWalWithNoStore", "-wal", ""}),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_test
