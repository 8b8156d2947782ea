// Locked selections across the two stores of a process over one file: rows
// another holder has are skipped, freed when every holder is gone, and waited
// for with bWait.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "StoreTest.h"

namespace kestrin_test {
namespace {

using loyalty::DbOperationList;

// Checks who may take a row when two stores work on one file. A locking selection stamps its rows
// with a LockID, and they stay taken while a reference to the selected operations lives; clearing
// a list or releasing a copy is therefore how these tests give rows back. Lock argument 1 asks for
// the stamp and 0 only looks. Row ids tell apart rows that share an identifier.
std::vector<std::string> RowIds(const DbOperationList& operations)
{
    std::vector<std::string> ids;
    for (const Operation& operation : operations) ids.push_back(std::to_string(operation->GetROWID()));
    return ids;
}

class LockedSelection : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        core = Open();
        uploader = Open("BatchLoaderDbClient");
        // Row ids 1 to 5; identifiers out of row order; "b" twice.
        Exec(
            "INSERT INTO ALL_OPERATIONS (ID, Status, LockID) VALUES ('c', 'NeedReverse', 0), "
            "('a', 'NeedReverse', 0), ('b', 'NeedReverse', 0), ('b', 'NeedReverse', 0), ('d', 'Delayed', 0)");
    }
    void TearDown() override
    {
        core.Release();
        uploader.Release();
        StoreTest::TearDown();
    }

    Store core;
    Store uploader;
};

TEST_F(LockedSelection, OnePerIdentifierInIdentifierOrder)
{
    DbOperationList selected;
    EXPECT_EQ(3, core->SelectByStatus("NeedReverse", selected, 1, 10, false));
    EXPECT_EQ((std::vector<std::string>{"2", "3", "1"}), RowIds(selected));
    // Rows 3 and 4 are both b: row 3 is taken and row 4 only logged.
    EXPECT_EQ(1, log.Count("операция ID:b уже была выбрана"));
    // Nothing was in the way.
    EXPECT_EQ(0, log.Count("недоступна"));
    // One selection stamps its rows with one LockID, the same for a and c.
    const std::string lockId = Query("SELECT LockID FROM ALL_OPERATIONS WHERE ID='a'");
    EXPECT_NE("0", lockId);
    EXPECT_EQ(lockId, Query("SELECT LockID FROM ALL_OPERATIONS WHERE ID='c'"));
}

TEST_F(LockedSelection, RowsOfALiveHolderAreSkippedUntilItDies)
{
    DbOperationList held;
    // The limit applies in row order and sorting comes after: rows 1 (c) and 2 (a) are taken, then
    // returned as a, c, which is 2, 1.
    ASSERT_EQ(2, core->SelectByStatus("NeedReverse", held, 1, 2, false));
    EXPECT_EQ((std::vector<std::string>{"2", "1"}), RowIds(held));

    DbOperationList other;
    // Rows 1 and 2 are held and logged as unavailable, row 3 is taken and row 4 repeats its
    // identifier, which leaves one.
    EXPECT_EQ(1, uploader->SelectByStatus("NeedReverse", other, 1, 4, false));
    EXPECT_EQ((std::vector<std::string>{"3"}), RowIds(other));
    EXPECT_EQ(2, log.Count("недоступна текущий lockid"));

    // The holder's operations go: their rows are anybody's again.
    held.clear();
    // Row 3 must be given back as well for all three identifiers to be found again.
    other.clear();
    DbOperationList freed;
    EXPECT_EQ(3, uploader->SelectByStatus("NeedReverse", freed, 1, 4, false));
}

TEST_F(LockedSelection, CopiesOfTheHolderKeepTheRowsTaken)
{
    DbOperationList held;
    ASSERT_EQ(1, core->SelectByStatus("Delayed", held, 1, 1, false));
    // The copy shares the operation with the list, so clearing the list does not yet free row 5.
    Operation copy = held.front();
    held.clear();
    Operation none;
    EXPECT_EQ(0, uploader->SelectByID("d", none, 1, false));
    EXPECT_FALSE(none.Get());
    copy.Release();
    EXPECT_EQ(1, uploader->SelectByID("d", none, 1, false));
    ASSERT_TRUE(none.Get());
    EXPECT_EQ(5, none->GetROWID());
}

TEST_F(LockedSelection, UnlockedSelectionTakesOnlyFreeRows)
{
    DbOperationList held;
    ASSERT_EQ(1, core->SelectByStatus("Delayed", held, 1, 1, false));
    DbOperationList unlocked;
    EXPECT_EQ(3, uploader->SelectByStatus("NeedReverse", unlocked, 0, 10, false));
    EXPECT_EQ("0", Query("SELECT LockID FROM ALL_OPERATIONS WHERE ID='a'"));
    // Even a selection that takes no lock passes over a row somebody else holds.
    EXPECT_EQ(0, uploader->SelectByStatus("Delayed", unlocked, 0, 10, false));
}

TEST_F(LockedSelection, WaitsUntilAnotherThreadReleasesTheRow)
{
    Operation held;
    ASSERT_EQ(1, core->SelectByID("a", held, 1, false));
    std::atomic<bool> waited(false);
    std::thread releaser([&] {
        // Holds the row until the log shows that the other store is waiting, so the selection
        // cannot succeed merely because the row was already free.
        while (log.Count("ждем и запрашиваем повторно") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waited = true;
        held.Release();
    });
    Operation taken;
    EXPECT_EQ(1, uploader->SelectByID("a", taken, 1, true));
    releaser.join();
    EXPECT_TRUE(waited);
    ASSERT_TRUE(taken.Get());
    EXPECT_EQ(2, taken->GetROWID());
}

TEST_F(LockedSelection, InitFreesEveryLock)
{
    DbOperationList held;
    ASSERT_EQ(3, core->SelectByStatus("NeedReverse", held, 1, 10, false));
    // The first selection is still alive here; opening a store clears its stamps all the same.
    Store again = Open("BatchLoaderDbClient");
    EXPECT_EQ("0", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE LockID != 0"));
}

TEST_F(LockedSelection, BatchTakesDelayedAndAuthorizedOfClosedOrNoCheque)
{
    Exec(
        "INSERT INTO ALL_OPERATIONS (ID, Status, ChequeID) VALUES ('open', 'Authorized', 'c1'), "
        "('closed', 'Authorized', 'c2'), ('done', 'Complete', '')");
    ASSERT_EQ(0, core->CloseCheque("c2"));
    EXPECT_FALSE(core->IsDelayedEmpty());
    DbOperationList batch;
    // Two of the rows qualify: d, delayed without a cheque, and "closed", whose cheque c2 has just
    // been closed. "open" still has an open cheque and "done" is Complete.
    EXPECT_EQ(2, uploader->SelectForBatch(batch, 1, 10, false));
    std::vector<std::string> ids;
    // The list holds the open flags, not identifiers; a row without a cheque reads 0 too.
    for (const Operation& operation : batch) ids.push_back(std::to_string(operation->GetChequeIsOpen()));
    EXPECT_EQ((std::vector<std::string>{"0", "0"}), ids);
    EXPECT_EQ("closed", Query("SELECT ID FROM ALL_OPERATIONS WHERE LockID != 0 AND ChequeID='c2'"));
}

}  // namespace
}  // namespace kestrin_test
