// Transactions: BEGIN IMMEDIATE across two providers of one file, a
// transaction belongs to its thread, scripts that fail part-way, a trigger's
// rollback, and I/O errors at commit.
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SorbelTest.h"
#include "support/FaultVfs.h"

namespace sorbel_test {
namespace {

using test_support::CFaultVfs;

// Waits until the thread whose id is tid sleeps in the kernel (held at the
// connection's mutex) or done is set: what it does next then follows what
// this thread does next, however slowly the machine starts it.
void WaitBlockedOrDone(const std::atomic<pid_t>& tid, const std::atomic<bool>& done)
{
    while (!done) {
        if (tid != 0) {
            std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t name = line.rfind(')');
            if (name != std::string::npos && line.compare(name, 4, ") S ") == 0) return;
        }
        std::this_thread::yield();
    }
}

class Transactions : public TwoProviders
{
protected:
    void SetUp() override
    {
        TwoProviders::SetUp();
        Exec(first, "CREATE TABLE t(a)");
    }
    int64_t Count() const { return QueryInt(second, "SELECT count(*) FROM t"); }
};

// Each thread reads, then writes, in its own transaction on its own
// connection. Begun deferred, two such readers deadlock on the upgrade to
// writing (SQLite gives one of them SQLITE_BUSY at once); begun immediate,
// the second waits for the first.
TEST_F(Transactions, TwoProvidersOfOneFileReadThenWriteWithoutDeadlock)
{
    const int rounds = 25;
    std::atomic<int> failures(0);
    auto worker = [&](const Provider& provider) {
        for (int i = 0; i < rounds; ++i) {
            if (provider->BeginTransaction() != 0) {
                ++failures;
                continue;
            }
            const int64_t before = QueryInt(provider, "SELECT count(*) FROM t");
            std::this_thread::yield();
            if (StepOnce(provider, "INSERT INTO t VALUES (" + std::to_string(before) + ")") != 101) ++failures;
            if (provider->Commit() != 0) ++failures;
        }
    };
    std::thread a(worker, std::cref(first));
    std::thread b(worker, std::cref(second));
    a.join();
    b.join();
    EXPECT_EQ(0, failures);
    EXPECT_EQ(2 * rounds, Count());
    // Every count read inside a transaction was the true one.
    EXPECT_EQ(2 * rounds, QueryInt(second, "SELECT count(DISTINCT a) FROM t"));
}

TEST_F(Transactions, AnotherThreadsStatementsWaitAndStayOutside)
{
    ASSERT_EQ(0, first->BeginTransaction());
    ASSERT_EQ(101, StepOnce(first, "INSERT INTO t VALUES ('mine')"));
    std::atomic<pid_t> tid(0);
    std::atomic<bool> done(false);
    int stepped = 0;
    std::thread other([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        stepped = StepOnce(first, "INSERT INTO t VALUES ('other')");
        done = true;
    });
    WaitBlockedOrDone(tid, done);
    // The other thread's insert, waiting or run, was not part of this.
    ASSERT_EQ(0, first->Rollback());
    other.join();
    EXPECT_EQ(101, stepped);
    EXPECT_EQ(1, Count());
    EXPECT_EQ(1, QueryInt(second, "SELECT count(*) FROM t WHERE a='other'"));
}

TEST_F(Transactions, CallsOutOfOrderAreRefused)
{
    EXPECT_EQ(-21, first->Commit());
    EXPECT_EQ(-21, first->Rollback());
    EXPECT_EQ("нет открытой транзакции", ErrorText(first.Get(), -21));
    ASSERT_EQ(0, first->BeginTransaction());
    EXPECT_EQ(-21, first->BeginTransaction());
    // The refused nesting left the open transaction as it was.
    EXPECT_EQ(101, StepOnce(first, "INSERT INTO t VALUES (1)"));
    EXPECT_EQ(0, first->Commit());
    EXPECT_EQ(1, Count());
    // Another thread has no transaction to commit, once this one's is over.
    ASSERT_EQ(0, first->BeginTransaction());
    std::atomic<pid_t> tid(0);
    std::atomic<bool> done(false);
    int foreign = 0;
    std::thread other([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        foreign = first->Commit();
        done = true;
    });
    WaitBlockedOrDone(tid, done);
    EXPECT_EQ(0, first->Commit());
    other.join();
    EXPECT_EQ(-21, foreign);
}

TEST_F(Transactions, ScriptFailingPartWayLeavesNoTransactionOpen)
{
    const int result = first->Execute("BEGIN; INSERT INTO t VALUES (1); INSERT INTO missing VALUES (2); COMMIT;");
    EXPECT_LT(result, 0);
    EXPECT_EQ("no such table: missing", ErrorText(first.Get(), result));
    EXPECT_EQ(0, Count());
    // The write lock is free: another connection writes at once.
    EXPECT_EQ("", Cli(DbPath(), "INSERT INTO t VALUES (3)"));
    EXPECT_EQ(0, first->BeginTransaction());
    EXPECT_EQ(0, first->Commit());
}

TEST_F(Transactions, ScriptFailingInsideTheCallersTransactionLeavesItToTheCaller)
{
    ASSERT_EQ(0, first->BeginTransaction());
    EXPECT_LT(first->Execute("INSERT INTO t VALUES (1); INSERT INTO missing VALUES (2);"), 0);
    EXPECT_EQ(101, StepOnce(first, "INSERT INTO t VALUES (4)"));
    EXPECT_EQ(0, first->Rollback());
    EXPECT_EQ(0, Count());
}

TEST_F(Transactions, TriggersRollbackEndsTheTransactionWithItsText)
{
    Exec(first,
         "CREATE TABLE closed(id); INSERT INTO closed VALUES ('c1');"
         "CREATE TRIGGER no_closed AFTER INSERT ON t FOR EACH ROW WHEN EXISTS(SELECT * FROM closed WHERE id=NEW.a) "
         "BEGIN SELECT RAISE(ROLLBACK, 'Insert new opertaion on closed cheque'); END;");
    ASSERT_EQ(0, first->BeginTransaction());
    ASSERT_EQ(101, StepOnce(first, "INSERT INTO t VALUES ('open')"));
    Statement refused = Prepare<sqlite_objects::IStatement>(first, "INSERT INTO t VALUES ('c1')");
    const int code = refused->Step();
    EXPECT_EQ(-19, code);
    EXPECT_EQ("Insert new opertaion on closed cheque", ErrorText(refused.Get(), code));
    EXPECT_LT(first->Commit(), 0);
    EXPECT_EQ(0, Count());
    // The transaction is over for every thread.
    int other = -1;
    std::thread([&] {
        other = second->BeginTransaction();
        second->Rollback();
    }).join();
    EXPECT_EQ(0, other);
}

// An I/O error while a transaction is written: the call reports it, the file
// stays whole with the state before, and the next transaction works.
struct IoFault
{
    CFaultVfs::Op op;
    int nth;
};

void PrintTo(const IoFault& fault, std::ostream* out)
{
    *out << (fault.op == CFaultVfs::Op::Write ? "write " : "sync ") << fault.nth;
}

class IoFaults : public SorbelTest, public ::testing::WithParamInterface<IoFault>
{};

TEST_P(IoFaults, CommitFailsAndTheDatabaseStaysWhole)
{
    CFaultVfs vfs;
    Provider provider = Open("QuietDb");
    ASSERT_TRUE(provider.Get());
    Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES ('before');");

    vfs.Arm(GetParam().op, GetParam().nth);
    int result = provider->BeginTransaction();
    if (result == 0) result = StepOnce(provider, "INSERT INTO t VALUES ('lost')") == 101 ? 0 : -1;
    if (result == 0) result = provider->Commit();
    provider->Rollback();
    ASSERT_TRUE(vfs.Fired()) << "writes " << vfs.Count(CFaultVfs::Op::Write) << ", syncs "
                             << vfs.Count(CFaultVfs::Op::Sync);
    EXPECT_LT(result, 0);
    vfs.Disarm();

    EXPECT_EQ("ok", Cli(DbPath(), "PRAGMA integrity_check"));
    EXPECT_EQ(0, QueryInt(provider, "SELECT count(*) FROM t WHERE a='lost'"));
    Exec(provider, "INSERT INTO t VALUES ('after')");
    EXPECT_EQ("before\nafter", Cli(DbPath(), "SELECT a FROM t ORDER BY ROWID"));
}

INSTANTIATE_TEST_SUITE_P(Sorbel, IoFaults,
                         ::testing::Values(IoFault{CFaultVfs::Op::Write, 1}, IoFault{CFaultVfs::Op::Write, 2},
                                           IoFault{CFaultVfs::Op::Sync, 1}),
                         [](const ::testing::TestParamInfo<IoFault>& info) {
                             return std::string(info.param.op == CFaultVfs::Op::Write ? "Write" : "Sync") +
                                    std::to_string(info.param.nth);
                         });

// The process ends at each write of a transaction in turn; every time the
// file opens whole, with the state before, until the writes run out and the
// state after is there, also for the store's next start.
TEST_F(SorbelTest, CrashAtAnyWriteLeavesTheStateBeforeOrAfter)
{
    CFaultVfs vfs;
    Exec(Open("QuietDb"), "CREATE TABLE t(a); INSERT INTO t VALUES ('before');");
    int crashes = 0;
    for (int nth = 1; nth <= 50; ++nth) {
        SCOPED_TRACE(nth);
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            vfs.Arm(CFaultVfs::Op::Write, nth, CFaultVfs::Action::Exit);
            Provider provider = Open("QuietDb");
            const bool done = provider.Get() && provider->BeginTransaction() == 0 &&
                              StepOnce(provider, "INSERT INTO t VALUES ('after')") == 101 && provider->Commit() == 0;
            _exit(done ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        const int exitCode = WEXITSTATUS(status);
        ASSERT_TRUE(exitCode == 0 || exitCode == CFaultVfs::kExitCode) << exitCode;
        // The next start keeps the -wal the child left, its own, and reads
        // what it committed there.
        if (exitCode == 0) {
            ASSERT_EQ(0, access((DbPath() + "-wal").c_str(), F_OK));
            EXPECT_EQ(2, QueryInt(Open("QuietDb"), "SELECT count(*) FROM t"));
        }
        EXPECT_EQ("ok", Cli(DbPath(), "PRAGMA integrity_check"));
        if (exitCode == 0) {
            EXPECT_EQ("before\nafter", Cli(DbPath(), "SELECT a FROM t ORDER BY ROWID"));
            break;
        }
        ++crashes;
        EXPECT_EQ("before", Cli(DbPath(), "SELECT a FROM t ORDER BY ROWID"));
    }
    EXPECT_GT(crashes, 0);
}

}  // namespace
}  // namespace sorbel_test
