// What the store does with what it must not trust: a host's condition that
// tries more than a query, rows changed behind its back, and a disk that
// fails a write or a sync.
#include <sqlite3.h>

#include <string>

#include "StoreTest.h"
#include "support/DeepXml.h"
#include "support/LogCapture.h"
#include "support/Watchdog.h"
#include "object_collection_interface.h"
#include "oper_lock_interface.h"

namespace kestrin_test {
namespace {

using loyalty::DbOperationList;
using test_support::CFaultVfs;
using ulmarsh::SI;

// Drives the store with host conditions, forged rows and injected I/O faults, and compares what it
// returns with what the file holds. Each test starts from three rows written by plain SQL: a and b
// wait for a reversal, c is delayed under cheque k1. Results are read back through Cli or Query,
// apart from the store, so a row that the store hides or leaves half written still shows. The
// fault test opens a store of its own, because a connection goes through the fault VFS only if it
// is opened after that VFS exists.
class Failures : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        core = Open();
        Exec(
            "INSERT INTO ALL_OPERATIONS (ID, Status, LockID, ChequeID) VALUES ('a', 'NeedReverse', 0, ''), "
            "('b', 'NeedReverse', 0, ''), ('c', 'Delayed', 0, 'k1')");
    }
    void TearDown() override
    {
        // The store goes before the base fixture is torn down, the reverse of SetUp.
        core.Release();
        StoreTest::TearDown();
    }

    // Changes row id's status through a connection of its own that signs
    // rows with a forged make_cert.
    void Tamper(const char* id, const char* status)
    {
        // Both arguments are pasted into the SQL as they are, so they must hold no quotes. Passing
        // the status a row already has leaves the certificate as the only thing forged.
        test_support::ForgeRows(DbPath(),
                                std::string("UPDATE ALL_OPERATIONS SET Status='") + status + "' WHERE ID='" + id + "'");
    }

    std::string Rows() const { return Cli(DbPath(), "SELECT ID, Status, LockID FROM ALL_OPERATIONS ORDER BY ROWID"); }

    Store core;
};

// A condition handed to SelectByCondition as it stands, with the number of the fixture's three
// rows it must yield.
struct ConditionCase
{
    const char* condition;
    int found;  // -1: refused
};

class HostConditions : public Failures, public ::testing::WithParamInterface<ConditionCase>
{};

TEST_P(HostConditions, OnlyOneReadOnlyQueryRuns)
{
    // The whole database as SQL text, schema included, so a deleted row, a changed cheque or a
    // dropped table would each show as a difference at the end.
    const std::string before = Cli(DbPath(), ".dump");
    SI<ulmarsh::IObjectCollection> found = m_host->Create<ulmarsh::IObjectCollection>("Collection");
    // A leftover entry shows that the call empties the collection: if it did not, the first case
    // would count 3 instead of 2, and a refused one 1 instead of 0.
    found->Add(nullptr);
    const int result = core->SelectByCondition(GetParam().condition, found.Get());
    if (GetParam().found < 0) {
        // Asks for a negative result: the expected 0 must be greater than it.
        EXPECT_GT(0, result);
        EXPECT_EQ(0, found->GetCount());
    } else {
        EXPECT_EQ(0, result);
        EXPECT_EQ(GetParam().found, found->GetCount());
    }
    EXPECT_EQ(before, Cli(DbPath(), ".dump"));
}

// A trailing semicolon or comment still makes one query: "1 -- all" gives all three rows and
// "ChequeIsOpen=1;" only c, the one row with a cheque. A second statement gets the whole condition
// refused, so its first part selects nothing either.
INSTANTIATE_TEST_SUITE_P(Store, HostConditions,
                         ::testing::Values(ConditionCase{"Status='NeedReverse'", 2}, ConditionCase{"1 -- all", 3},
                                           ConditionCase{"ChequeIsOpen=1;", 1},
                                           ConditionCase{"1; DELETE FROM ALL_OPERATIONS", -1},
                                           ConditionCase{"1; UPDATE CHEQUES SET ChequeIsOpen=0", -1},
                                           ConditionCase{"1; DROP TABLE CHEQUES; --", -1},
                                           ConditionCase{"no_such_column=1", -1}));

// A forged certificate keeps its row out of every locked selection, and
// leaves it unstamped (so not certified anew); the rows after it are taken.
TEST_F(Failures, TamperedRowIsNeverSelected)
{
    Tamper("a", "NeedReverse");
    Tamper("c", "Delayed");
    EXPECT_EQ("forged", Query("SELECT rowcert FROM ALL_OPERATIONS WHERE ID='a'"));
    Operation taken;
    DbOperationList reversals;
    // The limit is 1 and row a comes first, yet row 2 is returned: a row skipped for its
    // certificate does not use up the limit.
    EXPECT_EQ(1, core->SelectByStatus("NeedReverse", reversals, 1, 1, false));
    ASSERT_EQ(1u, reversals.size());
    EXPECT_EQ(2, reversals.front()->GetROWID());
    EXPECT_EQ(0, core->SelectByID("a", taken, 1, false));
    DbOperationList batch;
    EXPECT_EQ(0, core->SelectForBatch(batch, 1, 10, false));
    EXPECT_TRUE(core->IsDelayedEmpty());
    EXPECT_EQ("forged", Query("SELECT rowcert FROM ALL_OPERATIONS WHERE ID='a'"));
    EXPECT_EQ("0", Query("SELECT LockID FROM ALL_OPERATIONS WHERE ID='a'"));
}

// Whatever a host's condition says, a row with a forged certificate is not
// among what it selects.
TEST_F(Failures, TamperedRowIsInvisibleToHostConditions)
{
    Tamper("a", "NeedReverse");
    // The shape of a condition must not bring the forged row back: an OR that is always true, a
    // NOT, a comment that swallows the rest of its line, a subquery over the same table. In the
    // LIMIT case rows 1 and 2 both pass ROWID<3 and the answer is b, so a has to be dropped before
    // the limit counts; otherwise a would take the one place and nothing would come back.
    const struct
    {
        const char* condition;
        const char* ids;  // selected, in row order
    } rows[] = {
        {"ID='a'", ""},
        {"1", "b,c"},
        {"ID='a' OR 1=1", "b,c"},
        {"NOT (ID='b')", "c"},
        {"1 -- all", "b,c"},
        {"ALL_OPERATIONS.ROWID<3 ORDER BY ALL_OPERATIONS.ROWID LIMIT 1", "b"},
        {"ID IN (SELECT ID FROM ALL_OPERATIONS)", "b,c"},
    };
    for (const auto& row : rows) {
        SI<ulmarsh::IObjectCollection> found = m_host->Create<ulmarsh::IObjectCollection>("Collection");
        // The result is a status, 0 even where nothing matches, as in the first case; the number
        // of rows comes from the collection.
        EXPECT_EQ(0, core->SelectByCondition(row.condition, found.Get())) << row.condition;
        std::string ids;
        for (int i = 0; i < found->GetCount(); ++i) {
            const Operation operation(found->GetAt(i));
            if (i > 0) ids += ",";
            // The object gives its row id and the file turns it into the identifier, so rows 2 and
            // 3 become "b,c".
            ids += Query("SELECT ID FROM ALL_OPERATIONS WHERE ROWID=" + std::to_string(operation->GetROWID()));
        }
        EXPECT_EQ(row.ids, ids) << row.condition;
    }
    EXPECT_EQ("forged", Query("SELECT rowcert FROM ALL_OPERATIONS WHERE ID='a'"));
}

// A stored request nested too deep is refused before it is read, and the
// log names its row; the row is still selected, without a request.
TEST_F(Failures, DeeplyNestedStoredRequestIsRefusedNamingItsRow)
{
    // 5000 levels, far beyond the 256 that the log message names as the limit.
    Exec("INSERT INTO ALL_OPERATIONS (ID, Status, LockID, ChequeID, Request) VALUES ('deep', 'Delayed', 0, '', '" +
         test_support::NestedXml(5000, "", "OperationRequest") + "')");
    const std::string rowId = Query("SELECT ROWID FROM ALL_OPERATIONS WHERE ID='deep'");
    test_support::CLogCapture log;
    test_support::CWatchdog watchdog("SelectByCondition");
    SI<ulmarsh::IObjectCollection> found = m_host->Create<ulmarsh::IObjectCollection>("Collection");
    EXPECT_EQ(0, core->SelectByCondition("ID='deep'", found.Get()));
    ASSERT_EQ(1, found->GetCount());
    EXPECT_EQ(nullptr, Operation(found->GetAt(0))->GetRequest());
    EXPECT_EQ(1, log.Count("элементы вложены глубже 256 уровней", 40000)) << log.All();
    EXPECT_EQ(1, log.Count("Операция ROWID=" + rowId + ": Request не читается как XML", 40000)) << log.All();
}

// A write or a sync fails somewhere inside an operation: the operation
// reports a negative code, the file stays whole, in the state before or
// after, and the next operation works.
struct FaultCase
{
    const char* name;
    CFaultVfs::Op op;
};

class IoFaults : public Failures, public ::testing::WithParamInterface<FaultCase>
{};

// RunWithFaults repeats the call, runs the check after each fault and returns how many faults
// struck. The run that ends it succeeds, so the lines after each block see the operation done. A
// count of 0 would mean that nothing was tested, hence the comparison with 0.
TEST_P(IoFaults, OperationFailsWholeAndTheNextOneWorks)
{
    // Has to exist before the store below is opened; the fixture's core was opened earlier, so it
    // cannot stand in for that store.
    CFaultVfs vfs;
    Store store = Open("BatchLoaderDbClient");
    const CFaultVfs::Op op = GetParam().op;
    // Row count and statuses in one line: the count is 3 before the add and 4 after it.
    const std::string rows = "SELECT count(*), group_concat(Status) FROM ALL_OPERATIONS";

    const std::string open = Cli(DbPath(), "SELECT ChequeIsOpen FROM CHEQUES");
    EXPECT_GT(RunWithFaults(
                  vfs, op, [&] { return store->CloseCheque("k1"); },
                  [&](int result) {
                      EXPECT_GT(0, result);
                      // Either state is whole, so both are allowed. The cheque is then opened
                      // again, so that the next run has something to change.
                      const std::string state = Cli(DbPath(), "SELECT ChequeIsOpen FROM CHEQUES");
                      EXPECT_TRUE(state == "1" || state == "0") << state;
                      Exec("UPDATE CHEQUES SET ChequeIsOpen=1");
                  }),
              0);
    EXPECT_EQ("1", open);
    EXPECT_EQ("0", Cli(DbPath(), "SELECT ChequeIsOpen FROM CHEQUES"));

    DbOperationList selected;
    // The list lives across the runs: a failed selection must leave it empty, and the last one
    // puts a and b into it.
    EXPECT_GT(RunWithFaults(
                  vfs, op, [&] { return store->SelectByStatus("NeedReverse", selected, 1, 2, false); },
                  [&](int result) {
                      EXPECT_GT(0, result);
                      EXPECT_TRUE(selected.empty());
                  }),
              0);
    EXPECT_EQ(2u, selected.size());

    const std::string before = Cli(DbPath(), rows);
    Operation added;
    EXPECT_GT(RunWithFaults(
                  vfs, op,
                  [&] {
                      // A new object for each run, kept outside the call so that the check can
                      // read its lock and the update below can use the one that was stored.
                      added = MakeOperation("new", "NeedReverse");
                      return store->AddOperation(added.Get(), 1);
                  },
                  [&](int result) {
                      EXPECT_GT(0, result);
                      // Stricter than for the cheque: a failed add must leave no row behind, and
                      // its object must carry no lock.
                      EXPECT_EQ(before, Cli(DbPath(), rows));
                      EXPECT_EQ(0, SI<IOperLock>(added)->GetLockID().GetID());
                  }),
              0);
    const std::string after = Cli(DbPath(), rows);
    EXPECT_NE(before, after);
    // The add also enters the operation in REVERSES_INFO; the update to Complete has to remove
    // that entry again.
    EXPECT_EQ("1", Query("SELECT count(*) FROM REVERSES_INFO WHERE ReverseID='new'"));

    added->SetStatus("Complete");
    EXPECT_GT(RunWithFaults(
                  vfs, op, [&] { return store->UpdateOperation(added.Get(), 0); },
                  [&](int result) {
                      EXPECT_GT(0, result);
                      // The object already says Complete while the row keeps its old status, so
                      // the same call can simply be repeated.
                      EXPECT_EQ(after, Cli(DbPath(), rows));
                  }),
              0);
    EXPECT_EQ("0", Query("SELECT count(*) FROM REVERSES_INFO WHERE ReverseID='new'"));
}

INSTANTIATE_TEST_SUITE_P(Store, IoFaults,
                         ::testing::Values(FaultCase{"Write", CFaultVfs::Op::Write},
                                           FaultCase{"Sync", CFaultVfs::Op::Sync}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrin_test
