// A database an earlier kit left readable by group or others (its files
// made under a umask of 022), with descriptors opened on it then still held:
// the store opens a copy of its own alone under the database's name, keeps
// every row, and writes nothing more that those descriptors could read.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SorbelTest.h"
#include "support/FaultVfs.h"
#include "support/LogCapture.h"

namespace {
// The kill point a child of the test ends at (CrashAtAnyStep...), and how
// many times it passes it first.
std::string g_killPoint;
int g_killAt = 0;
}  // namespace

// The module's kill points call this (weak there; the test program exports
// it): a crash, as the fault VFS's, at the chosen one.
extern "C" __attribute__((visibility("default"))) void qor_kill_point(const char* name)
{
    if (g_killAt > 0 && g_killPoint == name && --g_killAt == 0) _exit(test_support::CFaultVfs::kExitCode);
}

namespace sorbel_test {
namespace {

using test_support::CFaultVfs;
using test_support::CLogCapture;

const char kEarlierRows[] = "CREATE TABLE t(a); INSERT INTO t VALUES ('first'), ('second');";
// Written after the start: no descriptor opened before may read it. Not a
// card number: the statement's text goes to the test's log, which holds
// none (the kit binds card numbers as parameters).
const char kLaterRow[] = "row-written-after-the-start";

struct stat StatOf(const std::string& path)
{
    struct stat info
    {};
    lstat(path.c_str(), &info);
    return info;
}

// Everything the file open on fd holds now.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

// Writes sql into the database at path with SQLite alone, in WAL mode, in
// a child process; with crashed, the child ends without closing, so its
// rows stay in the -wal (and its -shm stays) as after a crash.
void LeaveRows(const std::string& path, const std::string& sql, bool crashed)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        sqlite3* db = nullptr;
        const bool written =
            sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, ("PRAGMA journal_mode=WAL;" + sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!crashed) sqlite3_close(db);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// An earlier kit's database: its files' modes (0 where it has none), and
// whether its last rows wait in the -wal, as a crash left them.
struct EarlierStore
{
    const char* name;
    mode_t database;
    mode_t wal;
    mode_t shm;
    const char* open;  // the file the WAR line names: the first of them open to others
};

void PrintTo(const EarlierStore& store, std::ostream* out)
{
    *out << store.name;
}

class OpenToOthers : public SorbelTest, public ::testing::WithParamInterface<EarlierStore>
{
protected:
    void SetUp() override
    {
        SorbelTest::SetUp();
        const EarlierStore& store = GetParam();
        ASSERT_NO_FATAL_FAILURE(LeaveRows(DbPath(), kEarlierRows, store.wal != 0));
        for (const auto& file :
             std::map<std::string, mode_t>{{"", store.database}, {"-wal", store.wal}, {"-shm", store.shm}}) {
            if (file.second == 0) continue;
            ASSERT_EQ(0, chmod((DbPath() + file.first).c_str(), file.second)) << file.first;
        }
    }

    void TearDown() override
    {
        for (int fd : held) close(fd);
        SorbelTest::TearDown();
    }

    // Opens each of the database's files that group or others may read
    // read-only, as another user could.
    void HoldDescriptors()
    {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if ((StatOf(DbPath() + suffix).st_mode & 077) == 0) continue;
            const int fd = open((DbPath() + suffix).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) held.push_back(fd);
        }
    }

    std::vector<int> held;
};

TEST_P(OpenToOthers, IsReplacedByACopyOfItsOwnThatKeepsEveryRow)
{
    const EarlierStore& store = GetParam();
    HoldDescriptors();
    std::vector<std::string> before;
    for (int fd : held) before.push_back(ReadAll(fd));
    const ino_t old = StatOf(DbPath()).st_ino;

    {
        CLogCapture log;
        Provider provider = Open();
        ASSERT_TRUE(provider.Get()) << log.All();
        EXPECT_EQ(1, log.Count("Файл базы данных " + DbPath() + store.open +
                                   " был доступен группе или остальным (владелец root, права 0" +
                                   (store.open[0] == '\0' ? "644" : "640") +
                                   "): база данных заменена копией, доступной только владельцу (0600)",
                               30000))
            << log.All();
        EXPECT_EQ(2, QueryInt(provider, "SELECT count(*) FROM t WHERE a IN ('first', 'second')"));
        Exec(provider, std::string("INSERT INTO t VALUES ('") + kLaterRow + "')");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(0600u, StatOf(DbPath() + suffix).st_mode & 07777);
        }
    }
    EXPECT_NE(old, StatOf(DbPath()).st_ino);
    EXPECT_EQ(0600u, StatOf(DbPath()).st_mode & 07777);
    EXPECT_EQ("first\nsecond\n" + std::string(kLaterRow), Cli(DbPath(), "SELECT a FROM t ORDER BY ROWID"));
    // The copy was checked where it was made, and leaves nothing beside it.
    for (const char* suffix : {"-copy", "-copy-wal", "-copy-shm", "-copy-journal"})
        EXPECT_NE(0, access((DbPath() + suffix).c_str(), F_OK)) << suffix;
    // Through what was opened before, nothing has changed since.
    ASSERT_FALSE(held.empty());
    for (size_t i = 0; i < held.size(); ++i) {
        const std::string now = ReadAll(held[i]);
        EXPECT_EQ(before[i].size(), now.size()) << i;
        EXPECT_TRUE(before[i] == now) << i;
        EXPECT_EQ(std::string::npos, now.find(kLaterRow)) << i;
    }

    // Once its own, it is opened as it is.
    CLogCapture log;
    Provider again = Open();
    ASSERT_TRUE(again.Get()) << log.All();
    EXPECT_EQ(0, log.Count("заменена копией")) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Sorbel, OpenToOthers,
                         ::testing::Values(EarlierStore{"ClosedDatabaseOpenToAll", 0644, 0, 0, ""},
                                           EarlierStore{"RowsInTheWalAllOpen", 0644, 0644, 0644, ""},
                                           EarlierStore{"OnlyTheWalOpenToItsGroup", 0600, 0640, 0600, "-wal"},
                                           EarlierStore{"OnlyTheShmOpenToItsGroup", 0600, 0600, 0640, "-shm"}),
                         [](const ::testing::TestParamInfo<EarlierStore>& info) {
                             return std::string(info.param.name);
                         });

class OpenDatabase : public SorbelTest
{
protected:
    void SetUp() override
    {
        SorbelTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LeaveRows(DbPath(), kEarlierRows, false));
        ASSERT_EQ(0, chmod(DbPath().c_str(), 0644));
    }

    // Rows an earlier kit left in the file and, as its crash left it, in the
    // -wal beside it, with the -shm last of the companions to go; the
    // database open to others, so that the next start copies it. Made once,
    // then copied from what was made.
    void LeaveCrashedStore()
    {
        const char* const suffixes[] = {"", "-wal", "-shm"};
        for (const char* suffix : {"", "-wal", "-shm", "-journal", "-copy"}) unlink((DbPath() + suffix).c_str());
        if (m_crashed.empty()) {
            ASSERT_NO_FATAL_FAILURE(LeaveRows(DbPath(), kEarlierRows, false));
            ASSERT_NO_FATAL_FAILURE(LeaveRows(DbPath(), "INSERT INTO t VALUES ('third')", true));
            m_crashed = m_configDir / "crashed.db3";
            for (const char* suffix : suffixes) std::filesystem::copy_file(DbPath() + suffix, m_crashed + suffix);
        } else {
            for (const char* suffix : suffixes) std::filesystem::copy_file(m_crashed + suffix, DbPath() + suffix);
        }
        for (const auto& file : std::map<std::string, mode_t>{{"", 0644}, {"-wal", 0640}, {"-shm", 0600}})
            ASSERT_EQ(0, chmod((DbPath() + file.first).c_str(), file.second)) << file.first;
    }

    // A start cut short where arm says, in a child: *crashed tells whether
    // it ended there rather than opening the store. Then, before anything
    // else opens it, the database's name holds every row; and the next start
    // opens the database, its own alone, with every row.
    void CrashThenStart(const std::function<void()>& arm, bool* crashed)
    {
        ASSERT_NO_FATAL_FAILURE(LeaveCrashedStore());
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            arm();
            _exit(Open().Get() != nullptr ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == CFaultVfs::kExitCode) << WEXITSTATUS(status);
        *crashed = WEXITSTATUS(status) == CFaultVfs::kExitCode;
        // Read-only: no checkpoint, the files stay as the crash left them.
        EXPECT_EQ(kAllRows, Cli("file:" + DbPath() + "?mode=ro", "SELECT a FROM t ORDER BY ROWID"));
        {
            Provider provider = Open();
            ASSERT_TRUE(provider.Get());
            EXPECT_EQ(3, QueryInt(provider, "SELECT count(*) FROM t WHERE a IN ('first', 'second', 'third')"));
        }
        EXPECT_EQ("ok", Cli(DbPath(), "PRAGMA integrity_check"));
        EXPECT_EQ(0600u, StatOf(DbPath()).st_mode & 07777);
        EXPECT_NE(0, access((DbPath() + "-copy").c_str(), F_OK));
    }

    static constexpr const char* kAllRows = "first\nsecond\nthird";
    std::string m_crashed;  // the store LeaveCrashedStore made first
};

// A connection of this process has the file open (its mode changed under
// it): another opening may not replace it, which would leave the first
// writing into a file no longer at the name.
TEST_F(OpenDatabase, InUseByThisProcessIsNotReplaced)
{
    ASSERT_EQ(0, chmod(DbPath().c_str(), 0600));
    Provider first = Open();
    ASSERT_TRUE(first.Get());
    ASSERT_EQ(0, chmod(DbPath().c_str(), 0644));
    const ino_t old = StatOf(DbPath()).st_ino;
    {
        CLogCapture log;
        EXPECT_FALSE(Open("QuietDb").Get());
        EXPECT_EQ(2, log.Count("а база данных открыта этим процессом", 40000)) << log.All();
    }
    EXPECT_EQ(old, StatOf(DbPath()).st_ino);
    Exec(first, "INSERT INTO t VALUES ('third')");
    first.Release();

    Provider next = Open("QuietDb");
    ASSERT_TRUE(next.Get());
    EXPECT_EQ(3, QueryInt(next, "SELECT count(*) FROM t"));
    EXPECT_EQ(0600u, StatOf(DbPath()).st_mode & 07777);
}

// A copy an earlier start left when it was cut short, whatever others may
// read of it, holds no row the database does not, nor does the -wal its
// check left: they go, and the copy is made anew.
TEST_F(OpenDatabase, LeftoverCopyOthersMayReadIsMadeAnew)
{
    for (const char* suffix : {"-copy", "-copy-wal"}) {
        const int fd = open((DbPath() + suffix).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(9, write(fd, "cut short", 9));
        ASSERT_EQ(0, fchmod(fd, 0644));
        ASSERT_EQ(0, close(fd));
    }
    {
        CLogCapture log;
        Provider provider = Open();
        ASSERT_TRUE(provider.Get()) << log.All();
        EXPECT_EQ(2, QueryInt(provider, "SELECT count(*) FROM t WHERE a IN ('first', 'second')"));
    }
    EXPECT_EQ(0600u, StatOf(DbPath()).st_mode & 07777);
    EXPECT_NE(0, access((DbPath() + "-copy").c_str(), F_OK));
    EXPECT_NE(0, access((DbPath() + "-copy-wal").c_str(), F_OK));
}

// A copy that fails leaves the database as it was, at its name, and no copy
// beside it; the store is not opened, and the next start copies.
TEST_F(OpenDatabase, FailedCopyLeavesTheDatabaseAsItWas)
{
    CFaultVfs vfs;
    const struct stat before = StatOf(DbPath());
    vfs.Arm(CFaultVfs::Op::Write, 1, CFaultVfs::Action::Full);
    {
        CLogCapture log;
        EXPECT_FALSE(Open().Get());
        EXPECT_EQ(2, log.Count("а заменить базу данных копией не удалось", 40000)) << log.All();
    }
    ASSERT_TRUE(vfs.Fired());
    vfs.Disarm();
    const struct stat after = StatOf(DbPath());
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(0644u, after.st_mode & 07777);
    EXPECT_NE(0, access((DbPath() + "-copy").c_str(), F_OK));
    EXPECT_EQ("first\nsecond", Cli(DbPath(), "SELECT a FROM t ORDER BY ROWID"));

    Provider provider = Open();
    ASSERT_TRUE(provider.Get());
    EXPECT_EQ(2, QueryInt(provider, "SELECT count(*) FROM t"));
}

// The process ends at each write and each sync of the copy and of the first
// opening after it, and at each step past them: the copy synced, renamed
// over the database, each of the old file's companions removed (the -wal
// first, its rows then in the copy and still in the -wal). Every time the
// database's name holds every row, in the old file or in the copy with the
// old -wal beside it, and the next start goes on from there.
TEST_F(OpenDatabase, CrashAtAnyStepOfTheCopyKeepsEveryRow)
{
    CFaultVfs vfs;
    for (const CFaultVfs::Op op : {CFaultVfs::Op::Write, CFaultVfs::Op::Sync}) {
        int nth = 0;
        for (bool crashed = true; crashed;) {
            ++nth;
            SCOPED_TRACE(std::string(op == CFaultVfs::Op::Write ? "write " : "sync ") + std::to_string(nth));
            ASSERT_LE(nth, 40) << "no opening ends";
            ASSERT_NO_FATAL_FAILURE(CrashThenStart([&] { vfs.Arm(op, nth, CFaultVfs::Action::Exit); }, &crashed));
        }
        EXPECT_GT(nth, 1) << "no crash";
    }
    const struct
    {
        const char* point;
        int nth;
    } steps[] = {{"database.copy.made", 1},
                 {"database.copy.written", 1},
                 {"database.copy.synced", 1},
                 {"database.copy.renamed", 1},
                 {"database.copy.companion-removed", 1},
                 {"database.copy.companion-removed", 2},
                 {"database.copy.companion-removed", 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.point) + " " + std::to_string(step.nth));
        bool crashed = false;
        ASSERT_NO_FATAL_FAILURE(CrashThenStart(
            [&] {
                g_killPoint = step.point;
                g_killAt = step.nth;
            },
            &crashed));
        EXPECT_TRUE(crashed) << "never reached";
    }
}

}  // namespace
}  // namespace sorbel_test
