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
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "KitWorld.h"
#include "common/repair_command.h"
#include "support/AsNobody.h"
#include "support/RootsAside.h"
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
// -wal: the repair puts a checked copy of every row, that operation's too,
// in the store's place, and sets the old inode aside unchanged, still the
// backup's other name.
TEST_F(StoreRepair, LinkedStoreIsReplacedByACheckedCopyOfEveryRow)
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
    EXPECT_FALSE(next.Line("row " + id + ":").empty()) << next.output;
    EXPECT_NE(store, StatOf(StorePath()).st_ino);
    EXPECT_FALSE(InBase(store).empty());
    EXPECT_EQ(2u, StatOf(backup + "/qor.db3").st_nlink);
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

// nobody's database of one table, "nobodys", at path, open to all: 0 when
// made.
int MakeNobodysDatabase(const std::string& path)
{
    return RunAsNobody([&] {
        const std::string sql = "CREATE TABLE nobodys(a); INSERT INTO nobodys VALUES ('theirs');";
        return Cli(path, sql).empty() && chmod(path.c_str(), 0666) == 0 ? 0 : 1;
    });
}

// The aside names the repair would give the store in the next two minutes,
// made first by nobody: 0 when made.
int TakeAsideNames(const std::string& store)
{
    const std::time_t now = std::time(nullptr);
    return RunAsNobody([&] {
        for (std::time_t second = now; second < now + 120; ++second) {
            struct tm local;
            char stamp[16];
            std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", localtime_r(&second, &local));
            if (mkdir((store + ".older-" + stamp).c_str(), 0777) != 0) return 1;
        }
        return 0;
    });
}

// What another user left at the store's name in a terminal an earlier kit
// left open to all (root's store moved out of the way first, where the
// case says so): how it is left (0 when done; *kept names the files that
// must stay whole, wherever the repair puts them), and the refusal's
// words after the store's path.
struct Left
{
    const char* name;
    std::function<int(const std::string& terminal, std::vector<std::string>* kept)> leave;
    const char* says;
};

void PrintTo(const Left& left, std::ostream* out)
{
    *out << left.name;
}

class LeftByAnotherUser : public StoreRepair, public ::testing::WithParamInterface<Left>
{};

// Followed as printed, the repair leads to a start; nothing of the other
// user's is lost (each file whole, theirs still), and nothing of it reaches
// the kit's fresh store.
TEST_P(LeftByAnotherUser, IsKeptWholeAndTheRepairLeadsToAStart)
{
    const Left& left = GetParam();
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    for (const char* directory : {"", "/base", "/log"})
        ASSERT_EQ(0, chmod((TerminalDirectory() + directory).c_str(), 0777));
    std::vector<std::string> kept;
    ASSERT_EQ(0, left.leave(TerminalDirectory(), &kept));
    std::vector<struct stat> before;
    std::vector<std::string> texts;
    for (const std::string& path : kept) {
        before.push_back(StatOf(path));
        texts.push_back(ReadFile(path));
    }

    ASSERT_NO_FATAL_FAILURE(RefusedThenRepaired(std::string("qor.db3 ") + left.says));
    HostRun next;
    ASSERT_NO_FATAL_FAILURE(StartsAgain({}, &next));
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i]);
        // In the terminal, or where only root reaches it beside it.
        std::string now;
        for (const std::string& in : {TerminalDirectory(), test_support::RootsAsideOf(TerminalDirectory())}) {
            if (in.empty()) continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(in))
                if (StatOf(entry.path()).st_ino == before[i].st_ino) now = entry.path();
        }
        ASSERT_FALSE(now.empty());
        EXPECT_EQ(before[i].st_uid, StatOf(now).st_uid);
        EXPECT_TRUE(texts[i] == ReadFile(now));
        EXPECT_NE(before[i].st_ino, StatOf(StorePath()).st_ino);
    }
    EXPECT_EQ("", Cli(StorePath(), "SELECT name FROM sqlite_master WHERE name='nobodys'"));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, LeftByAnotherUser,
    ::testing::Values(
        // Another terminal's store (nobody's, open to all) hard-linked in at
        // the store's name: its rows would be sent by both.
        Left{"AnotherTerminalsStoreLinkedIn",
             [](const std::string& terminal, std::vector<std::string>* kept) {
                 const std::string theirs = terminal + "/theirs.db3";
                 const std::string db = terminal + "/base/qor.db3";
                 if (rename(db.c_str(), (terminal + "/kept.db3").c_str()) != 0 || MakeNobodysDatabase(theirs) != 0)
                     return 1;
                 kept->push_back(theirs);
                 return RunAsNobody([&] { return link(theirs.c_str(), db.c_str()); });
             },
             "не открыт: у файла несколько жёстких ссылок (владелец nobody, права 0666, жёстких ссылок: 2)"},
        // nobody's own store, and the aside names the repair may give it,
        // which it can work out.
        Left{"AnotherUsersStoreItsAsideNamesTaken",
             [](const std::string& terminal, std::vector<std::string>* kept) {
                 const std::string db = terminal + "/base/qor.db3";
                 for (const char* ending : {"", "-wal", "-shm", "-journal"}) unlink((db + ending).c_str());
                 if (MakeNobodysDatabase(db) != 0 || TakeAsideNames(db) != 0) return 1;
                 kept->push_back(db);
                 return 0;
             },
             "не открыт: принадлежит другому пользователю (владелец nobody, права 0666)"},
        // nobody's file that is no database, the aside names taken too.
        Left{"AnotherUsersJunkItsAsideNamesTaken",
             [](const std::string& terminal, std::vector<std::string>* kept) {
                 const std::string db = terminal + "/base/qor.db3";
                 for (const char* ending : {"", "-wal", "-shm", "-journal"}) unlink((db + ending).c_str());
                 const int made = RunAsNobody([&] {
                     const int fd = open(db.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                     return fd >= 0 && write(fd, "junk", 4) == 4 && fchmod(fd, 0666) == 0 && close(fd) == 0 ? 0 : 1;
                 });
                 if (made != 0 || TakeAsideNames(db) != 0) return 1;
                 kept->push_back(db);
                 return 0;
             },
             "не открыт: принадлежит другому пользователю (владелец nobody, права 0666)"},
        // Root's store, closed to others' writes (0644) after nobody opened
        // it for writing, emptied and filled with junk through that
        // descriptor: the start's copy is no database.
        Left{"JunkThroughADescriptorHeldFromBefore",
             [](const std::string& terminal, std::vector<std::string>* kept) {
                 const std::string db = terminal + "/base/qor.db3";
                 if (chmod(db.c_str(), 0666) != 0) return 1;
                 test_support::CHeldForWriting held(db, false);
                 if (!held.Holding() || chmod(db.c_str(), 0644) != 0) return 2;
                 if (!held.Overwrite(std::string(4096, 'j'))) return 3;
                 kept->push_back(db);
                 return 0;
             },
             "доступен группе или остальным (владелец root, права 0644), а заменить базу данных копией не удалось: "
             "file is not a database"}),
    [](const ::testing::TestParamInfo<Left>& info) { return std::string(info.param.name); });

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
