// Operations written and read back through the store: request and response
// blobs, reversal data, the cheque triggers, and lists stored whole or not at
// all.
#include <string>

#include "StoreTest.h"
#include "oper_lock_interface.h"
#include "reverse_response_interface.h"

namespace kestrin_test {
namespace {

using loyalty::DbOperationList;
using ulmarsh::SI;

// Runs each test against one freshly opened store and checks the outcome twice: through the
// store's own calls and by SQL on its database. Operations go in through the add and update calls,
// whose second argument decides whether the rows stay locked. Rules on cheques and reversals are
// checked by what a refused write leaves behind, both in the tables and in the caller's objects.
class Rows : public StoreTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first because Open depends on it; TearDown goes the other way
        // and lets the store go before the base.
        StoreTest::SetUp();
        core = Open();
    }
    void TearDown() override
    {
        core.Release();
        StoreTest::TearDown();
    }

    int Count() const { return std::stoi(Query("SELECT count(*) FROM ALL_OPERATIONS")); }

    Store core;
};

// Blobs hold the XML text and its terminating zero, and come back as objects.
TEST_F(Rows, RequestAndResponseComeBack)
{
    Operation stored = MakeOperation("op-1", "NeedReverse", "k1");
    stored->SetReverseCause("User");
    stored->SetReverseDateTime("20260105093100");
    stored->SetReverseErrorCode(-1);
    // The last argument 1 leaves the new row locked: the lock's number is put into the operation,
    // as the row number is.
    ASSERT_EQ(0, core->AddOperation(stored.Get(), 1));
    EXPECT_EQ(1, stored->GetROWID());
    EXPECT_NE(0, SI<IOperLock>(stored)->GetLockID().GetID());
    EXPECT_EQ("User|-1",
              Cli(DbPath(), "SELECT ReverseCause, ReverseErrorCode FROM REVERSES_INFO WHERE ReverseID='op-1'"));

    SI<loyalty::IReverseResponse> response = m_host->Create<loyalty::IReverseResponse>("ReverseResponse");
    response->SetChequeMessage("Чек отмены");
    stored->SetResponse(response.Get());
    stored->SetStatus("Complete");
    stored->SetErrorCode(-150);
    // Two things happen in this update: the status leaves NeedReverse, which removes the reversal
    // row, and the argument 0 clears the lock in the table.
    ASSERT_EQ(0, core->UpdateOperation(stored.Get(), 0));
    EXPECT_EQ("0", Query("SELECT count(*) FROM REVERSES_INFO"));
    EXPECT_EQ("0", Query("SELECT LockID FROM ALL_OPERATIONS"));
    for (const char* column : {"Request", "Response"}) {
        const std::string c = column;
        // The first zero byte is the last byte.
        EXPECT_EQ("1", Query("SELECT length(" + c + ") = instr(" + c + ", x'00') FROM ALL_OPERATIONS")) << column;
    }
    // The name is 16 characters long. If it were absent, instr would give 0 and substr would
    // return other text, so the comparison would fail.
    EXPECT_EQ("OperationRequest", Query("SELECT substr(CAST(Request AS TEXT), instr(Request, 'OperationRequest'), 16) "
                                        "FROM ALL_OPERATIONS"));

    Operation read;
    // A successful read answers 1 here, while the writes answer 0.
    ASSERT_EQ(1, core->SelectByID("op-1", read, 0, false));
    ASSERT_TRUE(read.Get());
    EXPECT_STREQ("op-1", read->GetID());
    EXPECT_STREQ("20260105093000", read->GetDateTime());
    EXPECT_STREQ("T-01", read->GetRequest()->GetTerminal());
    EXPECT_EQ(77, read->GetRequest()->GetPartnerID());
    EXPECT_STREQ("AuthPoints(Payment)", read->GetOperType());
    EXPECT_STREQ("Complete", read->GetStatus());
    EXPECT_EQ(-150, read->GetErrorCode());
    EXPECT_EQ(2, read->GetForceFlag());
    EXPECT_STREQ("k1", read->GetChequeID());
    EXPECT_EQ(1, read->GetChequeIsOpen());
    // No reversal row: the default cause.
    EXPECT_STREQ("Qor", read->GetReverseCause());
    // The response comes back under a general interface; asking for the reversal one gives a null
    // pointer if the restored object is of another class, hence the check before use.
    SI<loyalty::IReverseResponse> readResponse(read->GetResponse());
    ASSERT_TRUE(readResponse.Get());
    EXPECT_STREQ("Чек отмены", readResponse->GetChequeMessage());
}

// A new request gets its identifier before it is saved: the row and its
// stored request agree.
TEST_F(Rows, GeneratedIdentifierIsStoredInBoth)
{
    Operation stored = MakeOperation("", "Delayed");
    ASSERT_EQ(0, core->AddOperation(stored.Get(), 0));
    const std::string id = Query("SELECT ID FROM ALL_OPERATIONS");
    EXPECT_FALSE(id.empty());
    // The generated identifier is also written back into the caller's object.
    EXPECT_EQ(id, stored->GetID());
    Operation read;
    ASSERT_EQ(1, core->SelectByID(id.c_str(), read, 0, false));
    EXPECT_EQ(id, read->GetID());
}

// A closed cheque refuses both a new operation and the turning of an existing one into a reversal.
// Each refusal must give a negative result and leave the tables as they were.
TEST_F(Rows, ClosedChequeTakesNoOperationAndNoReversal)
{
    Operation first = MakeOperation("op-1", "Authorized", "k1");
    ASSERT_EQ(0, core->AddOperation(first.Get(), 0));
    // Starts as the opposite of the expected answer, so a call that failed to write it would be
    // noticed.
    bool closed = true;
    ASSERT_EQ(0, core->IsChequeClosed("k1", closed));
    EXPECT_FALSE(closed);
    ASSERT_EQ(0, core->CloseCheque("k1"));
    ASSERT_EQ(0, core->IsChequeClosed("k1", closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(0, core->IsOperationChequeClosed("op-1", closed));
    EXPECT_TRUE(closed);

    Operation late = MakeOperation("op-2", "NeedReverse", "k1");
    EXPECT_GT(0, core->AddOperation(late.Get(), 0));
    EXPECT_EQ(1, log.Count("ошибка : Insert new opertaion on closed cheque"));
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, late->GetROWID());

    // Only the object changes here. The refused update leaves the row Authorized, so the object
    // and the table differ from now on.
    first->SetStatus("NeedReverse");
    EXPECT_GT(0, core->UpdateOperation(first.Get(), 0));
    EXPECT_EQ(1, log.Count("ошибка : Reverse on closed cheque"));
    EXPECT_EQ("Authorized", Query("SELECT Status FROM ALL_OPERATIONS"));
    EXPECT_EQ("0", Query("SELECT count(*) FROM REVERSES_INFO"));
    EXPECT_TRUE(core->IsReverseEmpty());

    // The store works on after a refusal.
    Operation other = MakeOperation("op-3", "NeedReverse", "");
    EXPECT_EQ(0, core->AddOperation(other.Get(), 0));
    EXPECT_FALSE(core->IsReverseEmpty());
    EXPECT_EQ("k1", Cli(DbPath(), "SELECT group_concat(ChequesChequeID) FROM CHEQUES"));
}

// Closing a cheque that has no row succeeds but creates none, so the closing is not remembered. An
// unknown operation likewise counts as having an open cheque.
TEST_F(Rows, UnknownChequeIsOpenAndCloseChangesNothing)
{
    bool closed = true;
    EXPECT_EQ(0, core->IsChequeClosed("never", closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(0, core->CloseCheque("never"));
    EXPECT_EQ("0", Query("SELECT count(*) FROM CHEQUES"));
    EXPECT_EQ(0, core->IsOperationChequeClosed("none", closed));
    EXPECT_FALSE(closed);
}

// The last operation of a cheque takes the cheque row with it; an operation
// takes its reversal row.
TEST_F(Rows, DeletingOperationsTakesTheirRows)
{
    for (const char* id : {"op-1", "op-2"}) {
        Operation operation = MakeOperation(id, "NeedReverse", "k1");
        ASSERT_EQ(0, core->AddOperation(operation.Get(), 0));
    }
    // Deleted by plain SQL, so the related rows must go by the database's own triggers. The cheque
    // stays while op-2 still refers to it.
    Exec("DELETE FROM ALL_OPERATIONS WHERE ID='op-1'");
    EXPECT_EQ("1|1", Cli(DbPath(), "SELECT (SELECT count(*) FROM CHEQUES), (SELECT count(*) FROM REVERSES_INFO)"));
    Exec("DELETE FROM ALL_OPERATIONS WHERE ID='op-2'");
    EXPECT_EQ("0|0", Cli(DbPath(), "SELECT (SELECT count(*) FROM CHEQUES), (SELECT count(*) FROM REVERSES_INFO)"));
}

TEST_F(Rows, ListIsStoredWholeOrNotAtAll)
{
    Operation first = MakeOperation("op-1", "Delayed", "k1");
    ASSERT_EQ(0, core->AddOperation(first.Get(), 0));
    ASSERT_EQ(0, core->CloseCheque("k1"));

    // The refused operation stands in the middle: op-2 before it would already be inserted, and
    // op-4 after it would be valid alone.
    DbOperationList refused = {MakeOperation("op-2", "Delayed", "k2"), MakeOperation("op-3", "Delayed", "k1"),
                               MakeOperation("op-4", "Delayed")};
    EXPECT_GT(0, core->AddOperations(refused, 1));
    EXPECT_EQ(1, Count());
    // The one row is k1; the row for k2 was undone together with op-2.
    EXPECT_EQ("1", Query("SELECT count(*) FROM CHEQUES"));
    // A failed list must not leave its operations holding a lock number that no row carries.
    for (const Operation& operation : refused) EXPECT_EQ(0, SI<IOperLock>(operation)->GetLockID().GetID());

    // The identifiers op-2 and op-4 can be used again because nothing of the refused list stayed.
    DbOperationList stored = {MakeOperation("op-2", "Delayed", "k2"), MakeOperation("op-4", "NeedReverse")};
    ASSERT_EQ(0, core->AddOperations(stored, 1));
    EXPECT_EQ(3, Count());
    // One lock number covers the whole list, in the objects and in the rows alike.
    const int lockId = SI<IOperLock>(stored.front())->GetLockID().GetID();
    EXPECT_NE(0, lockId);
    EXPECT_EQ(lockId, SI<IOperLock>(stored.back())->GetLockID().GetID());
    EXPECT_EQ("2", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE LockID=" + std::to_string(lockId)));

    for (const Operation& operation : stored) operation->SetErrorCode(-1);
    // With 1 the rows keep the same lock number through the update; the call with 0 below frees
    // them.
    ASSERT_EQ(0, core->UpdateOperations(stored, 1));
    EXPECT_EQ("2",
              Query("SELECT count(*) FROM ALL_OPERATIONS WHERE ErrorCode=-1 AND LockID=" + std::to_string(lockId)));
    ASSERT_EQ(0, core->UpdateOperations(stored, 0));
    EXPECT_EQ("0", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE LockID != 0"));
}

// The commit of kept operations writes each new row once, final: every
// column, its type and the certificate are those that an insertion followed
// by a rewrite leaves, and so are the cheques and reversal records.
TEST_F(StoreTest, ACommittedRowIsTheRowInsertedThenRewritten)
{
    // Builds new objects on each call, so the second run does not start with row numbers the first
    // one wrote into them. The set covers a plain operation, an answered one, a reversal and one
    // without a cheque.
    const auto kept = [&] {
        const Operation first = MakeOperation("k-1", "Delayed", "c1");
        const Operation answered = MakeOperation("k-2", "Delayed", "c1");
        const Operation reversal = MakeOperation("k-3", "NeedReverse", "");
        first->SetErrorCode(1);
        answered->SetErrorCode(1);
        answered->SetExtendedErrorCode(-7);
        SI<loyalty::IReverseResponse> response = m_host->Create<loyalty::IReverseResponse>("ReverseResponse");
        response->SetChequeMessage("Чек отмены");
        answered->SetResponse(response.Get());
        reversal->SetReverseCause("User");
        reversal->SetReverseDateTime("20260105093100");
        reversal->SetReverseErrorCode(-1);
        const DbOperationList operations = {first, answered, reversal, MakeOperation("k-4", "Delayed", "")};
        return operations;
    };
    // quote() shows the type as well as the value: the number 1, the text '1', a blob and NULL all
    // print differently.
    const auto rows = [&] {
        return Cli(DbPath(),
                   "SELECT ROWID, quote(ID), quote(DateTime), quote(OperType), quote(ErrorCode), "
                   "quote(ExtendedErrorCode), quote(ForceFlag), quote(Status), quote(Request), "
                   "quote(Response), quote(LockID), quote(rowcert), quote(ChequeID) FROM ALL_OPERATIONS "
                   "ORDER BY ROWID; SELECT * FROM CHEQUES ORDER BY 1; SELECT * FROM REVERSES_INFO ORDER BY 1;");
    };
    std::string twoWrites;
    {
        // The store and the operations go out of scope before the framework is started again
        // below.
        Store store = Open();
        const DbOperationList operations = kept();
        ASSERT_EQ(0, store->AddOperations(operations, 0));
        ASSERT_EQ(0, store->UpdateOperations(operations, 0));
        twoWrites = rows();
    }
    // Row numbers are part of the comparison, so the second run needs a database as empty as the
    // first had.
    Boot(test_support::CFrameworkHost::kDefaultEnv);
    Store store = Open();
    ASSERT_EQ(0, store->CommitOperations(kept(), DbOperationList()));
    EXPECT_EQ(twoWrites, rows());
    // Two equally incomplete results would also compare equal, so the reversal row and the stored
    // response are checked to be there. The WHERE clause narrows the join to one pair, and
    // count(Response) skips NULL.
    EXPECT_EQ("1|1", Cli(DbPath(),
                         "SELECT count(Response), count(*) FROM REVERSES_INFO, ALL_OPERATIONS "
                         "WHERE ReverseID='k-3' AND ID='k-2'"));
}

}  // namespace
}  // namespace kestrin_test
