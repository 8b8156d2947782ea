// What the store refuses and leaves whole for the repair: its own journal
// or -wal where no store stands, a store SQLite cannot read, one others may
// write, and one whose private copy is not whole. Each refusal names the
// file, why, and the one repair for its terminal; nothing at the store's
// names changes.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "SorbelTest.h"
#include "common/user_name.h"
#include "support/LogCapture.h"

namespace sorbel_test {
namespace {

using test_support::CLogCapture;

// Runs sql on the database at path with SQLite alone, in WAL mode, in a
// child; with crashed, the child ends without closing it, so that its rows
// stay in the -wal, as a power cut leaves them. 0 when done.
int WriteStoreRows(const std::string& path, const std::string& sql, bool crashed)
{
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        const bool written = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                             sqlite3_exec(db, ("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + sql).c_str(),
                                          nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!crashed) sqlite3_close(db);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Overwrites size bytes of the file at path from offset with junk: 0 when
// done.
int DamageFile(const std::string& path, off_t offset, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string junk(size, 'j');
    const bool done = fd >= 0 && pwrite(fd, junk.data(), size, offset) == static_cast<ssize_t>(size);
    return fd >= 0 && close(fd) == 0 && done ? 0 : 1;
}

const char kManyRows[] =
    "CREATE TABLE t(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
    "INSERT INTO t SELECT printf('row %d %.80c', i, 'x') FROM n;";

// A store the start leaves whole and refuses: how it is left (0 when
// done), and what its line says after the store's path.
struct LeftStore
{
    const char* name;
    std::function<int(const std::string& db)> leave;
    std::function<std::string(const std::string& db)> says;
};

void PrintTo(const LeftStore& left, std::ostream* out)
{
    *out << left.name;
}

class LeftForTheRepair : public SorbelTest, public ::testing::WithParamInterface<LeftStore>
{};

TEST_P(LeftForTheRepair, IsRefusedWithTheRepairAndKeptWhole)
{
    const LeftStore& left = GetParam();
    ASSERT_EQ(0, left.leave(DbPath()));
    const std::string before = EntriesOf(Base());
    CLogCapture log;
    EXPECT_FALSE(Open().Get());
    // The provider's line, and the factory's with its text.
    EXPECT_EQ(2,
              log.Count("файл базы данных " + DbPath() + " не открыт: " + left.says(DbPath()) + "; " + Repair(), 40000))
        << log.All();
    EXPECT_EQ(before, EntriesOf(Base()));
}

std::string OwnModeText(const char* mode)
{
    return "(владелец " + UserName(geteuid()) + ", права " + mode + ")";
}

INSTANTIATE_TEST_SUITE_P(
    Sorbel, LeftForTheRepair,
    ::testing::Values(
        // Rows only in the -wal, the store's own file gone: never played
        // into a fresh store, never deleted.
        LeftStore{"OwnWalWithNoStore",
                  [](const std::string& db) {
                      return WriteStoreRows(db, kManyRows, true) != 0 ? 1
                             : unlink(db.c_str()) != 0                ? 2
                                                                      : chmod((db + "-wal").c_str(), 0600);
                  },
                  [](const std::string& db) {
                      return "его нет, а рядом лежит " + db + "-wal " + OwnModeText("0600") +
                             ", который не воспроизводится в новую базу данных";
                  }},
        // A hot journal: a transaction cut short in rollback mode.
        LeftStore{"OwnJournalWithNoStore",
                  [](const std::string& db) {
                      const pid_t child = fork();
                      if (child == 0) {
                          sqlite3* handle = nullptr;
                          const bool hot = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
                                           sqlite3_exec(handle,
                                                        "PRAGMA journal_mode=DELETE; CREATE TABLE t(a); BEGIN; "
                                                        "INSERT INTO t VALUES (1);",
                                                        nullptr, nullptr, nullptr) == SQLITE_OK;
                          _exit(hot ? 0 : 1);
                      }
                      int status = 0;
                      if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                          return 1;
                      return unlink(db.c_str()) != 0 ? 2 : chmod((db + "-journal").c_str(), 0640);
                  },
                  [](const std::string& db) {
                      return "его нет, а рядом лежит " + db + "-journal " + OwnModeText("0640") +
                             ", который не воспроизводится в новую базу данных";
                  }},
        LeftStore{"NotADatabase",
                  [](const std::string& db) {
                      const int fd = open(db.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                      const std::string text(8192, 'j');
                      return fd >= 0 && write(fd, text.data(), text.size()) == 8192 && close(fd) == 0 ? 0 : 1;
                  },
                  [](const std::string&) { return std::string("file is not a database"); }},
        // Its schema's page overwritten past the file's header.
        LeftStore{"Malformed",
                  [](const std::string& db) {
                      return WriteStoreRows(db, kManyRows, false) != 0 ? 1
                             : DamageFile(db, 100, 3000) != 0          ? 2
                                                                       : chmod(db.c_str(), 0600);
                  },
                  [](const std::string&) { return std::string("database disk image is malformed"); }},
        // Others may hold it open for writing: no change of mode takes
        // their descriptor away.
        LeftStore{"OwnStoreOthersMayWrite",
                  [](const std::string& db) {
                      return WriteStoreRows(db, kManyRows, false) != 0 ? 1 : chmod(db.c_str(), 0666);
                  },
                  [](const std::string&) { return "доступен на запись группе или остальным " + OwnModeText("0666"); }},
        // The store and its -wal, rows in both, each refused: the line names
        // both and the one repair once, at its end.
        LeftStore{"OwnStoreAndWalOthersMayWrite",
                  [](const std::string& db) {
                      return WriteStoreRows(db, kManyRows, true) != 0 ? 1
                             : chmod(db.c_str(), 0666) != 0           ? 2
                                                                      : chmod((db + "-wal").c_str(), 0666);
                  },
                  [](const std::string& db) {
                      return "доступен на запись группе или остальным " + OwnModeText("0666") + "; файл базы данных " +
                             db + "-wal не открыт: доступен на запись группе или остальным " + OwnModeText("0666");
                  }}),
    [](const ::testing::TestParamInfo<LeftStore>& info) { return std::string(info.param.name); });

// A store others may only read is copied, and its copy checked before it
// takes the store's name: a copy that is not whole (a page of a table
// damaged, which no open reads) goes, the store stays whole at its name,
// and the start is refused with the repair.
TEST_F(SorbelTest, CopyThatIsNotWholeIsDiscardedAndTheStoreKept)
{
    ASSERT_EQ(0, WriteStoreRows(DbPath(), kManyRows, false));
    ASSERT_EQ(0, DamageFile(DbPath(), 3 * 4096 + 8, 2000));
    ASSERT_EQ(0, chmod(DbPath().c_str(), 0644));
    struct stat before;
    ASSERT_EQ(0, lstat(DbPath().c_str(), &before));
    const std::string text = test_support::ReadFile(DbPath());
    CLogCapture log;
    EXPECT_FALSE(Open().Get());
    EXPECT_EQ(2, log.Count("файл базы данных " + DbPath() + " доступен группе или остальным " + OwnModeText("0644") +
                               ", а заменить базу данных копией не удалось: копия " + DbPath() +
                               "-copy не прошла проверку целостности: ",
                           40000))
        << log.All();
    EXPECT_EQ(2, log.Count("; " + Repair(), 40000)) << log.All();
    // Reading it, SQLite made an empty -wal and its index beside it; no
    // copy is left.
    struct stat after;
    ASSERT_EQ(0, lstat(DbPath().c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_TRUE(text == test_support::ReadFile(DbPath()));
    EXPECT_EQ(std::string::npos, EntriesOf(Base()).find("-copy")) << EntriesOf(Base());
}

}  // namespace
}  // namespace sorbel_test
