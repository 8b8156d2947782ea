// Every store operation meets a failing read, write or sync, or a full disk,
// at each of its I/O calls in turn: it reports the SQL error's code, the
// operations stored before are all still there, the file passes its
// integrity check and the store goes on working.
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "StoreTest.h"

namespace kestrin_test {
namespace {

using loyalty::DbOperationList;
using test_support::CFaultVfs;

struct FaultKind
{
    const char* name;
    CFaultVfs::Op op;
    CFaultVfs::Action action;
    int code;  // what the store reports: the provider's code, the negated primary SQLite code
};

const FaultKind kFaultKinds[] = {
    {"ReadError", CFaultVfs::Op::Read, CFaultVfs::Action::Fail, -SQLITE_IOERR},
    {"WriteError", CFaultVfs::Op::Write, CFaultVfs::Action::Fail, -SQLITE_IOERR},
    {"SyncError", CFaultVfs::Op::Sync, CFaultVfs::Action::Fail, -SQLITE_IOERR},
    {"DiskFull", CFaultVfs::Op::Write, CFaultVfs::Action::Full, -SQLITE_FULL},
};

class StoreIoFaults;

struct StoreOperation
{
    const char* name;
    // Readies what the operation needs and gives the call, which may run
    // again and again.
    std::function<std::function<int()>(StoreIoFaults&)> ready;
    // What the call gives after a fault when not the fault kind's code.
    std::optional<int> onFault = std::nullopt;
    // Whether the call writes, so that write and sync faults strike it.
    bool writes = true;
};

void PrintTo(const FaultKind& fault, std::ostream* out)
{
    *out << fault.name;
}
void PrintTo(const StoreOperation& operation, std::ostream* out)
{
    *out << operation.name;
}

// The stored content, locks and row certificates aside (a selection stamps
// the rows it takes).
const char* const kContent =
    "SELECT ID, DateTime, OperType, ErrorCode, ExtendedErrorCode, ForceFlag, Status, hex(Request), hex(Response), "
    "ChequeID FROM ALL_OPERATIONS ORDER BY ROWID; SELECT * FROM REVERSES_INFO ORDER BY ReverseID; "
    "SELECT * FROM CHEQUES ORDER BY ChequesChequeID";

class StoreIoFaults : public StoreTest, public ::testing::WithParamInterface<std::tuple<StoreOperation, FaultKind>>
{
public:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Opened after the fault VFS, so every connection goes through it.
        core = Open();
        // "b" waits for a batch in the closed cheque k1, "c" in the open k2;
        // none is old enough for the row limit to take it.
        for (const auto& [id, status, cheque] :
             {std::tuple{"a", "NeedReverse", ""}, std::tuple{"b", "Delayed", "k1"}, std::tuple{"c", "Delayed", "k2"}}) {
            Operation stored = MakeOperation(id, status, cheque);
            ASSERT_EQ(0, core->AddOperation(stored.Get(), 0)) << log.All();
        }
        ASSERT_EQ(0, core->CloseCheque("k1"));
    }
    void TearDown() override
    {
        core.Release();
        StoreTest::TearDown();
    }

    using StoreTest::Create;
    using StoreTest::MakeOperation;

    ulmarsh::SI<ulmarsh::IObjectCollection> Collection() const
    {
        return m_host->Create<ulmarsh::IObjectCollection>("Collection");
    }

    // Operation id as stored, taken without a lock, with its status set.
    Operation Stored(const char* id, const char* status)
    {
        Operation operation;
        EXPECT_EQ(1, core->SelectByID(id, operation, 0, false));
        if (operation.Get()) operation->SetStatus(status);
        return operation;
    }

    CFaultVfs vfs;
    Store core;
};

const StoreOperation kStoreOperations[] = {
    {"AddOperation",
     [](StoreIoFaults& t) {
         return [&t] {
             Operation added = t.MakeOperation("new", "NeedReverse", "k2");
             return t.core->AddOperation(added.Get(), 1);
         };
     }},
    {"AddOperations",
     [](StoreIoFaults& t) {
         return [&t] {
             const DbOperationList added{t.MakeOperation("new1", "Delayed", "k3"), t.MakeOperation("new2", "Delayed")};
             return t.core->AddOperations(added, 1);
         };
     }},
    {"UpdateOperation",
     [](StoreIoFaults& t) {
         Operation reversed = t.Stored("a", "Cancelled");
         return [&t, reversed] { return t.core->UpdateOperation(reversed.Get(), 0); };
     }},
    {"UpdateOperations",
     [](StoreIoFaults& t) {
         const DbOperationList changed{t.Stored("a", "Complete"), t.Stored("c", "NeedReverse")};
         return [&t, changed] { return t.core->UpdateOperations(changed, 0); };
     }},
    {"SelectByStatus",
     [](StoreIoFaults& t) {
         return [&t] {
             DbOperationList selected;
             return t.core->SelectByStatus("Delayed", selected, 1, 10, false);
         };
     }},
    {"SelectByID",
     [](StoreIoFaults& t) {
         return [&t] {
             Operation selected;
             return t.core->SelectByID("a", selected, 1, false);
         };
     }},
    {"SelectForBatch",
     [](StoreIoFaults& t) {
         return [&t] {
             DbOperationList selected;
             return t.core->SelectForBatch(selected, 1, 10, false);
         };
     }},
    {"SelectByCondition",
     [](StoreIoFaults& t) {
         return [&t] { return t.core->SelectByCondition("Status='Delayed'", t.Collection().Get()); };
     },
     std::nullopt, false},
    {"CloseCheque", [](StoreIoFaults& t) { return [&t] { return t.core->CloseCheque("k2"); }; }},
    {"IsChequeClosed",
     [](StoreIoFaults& t) {
         return [&t] {
             bool closed = false;
             return t.core->IsChequeClosed("k1", closed);
         };
     },
     std::nullopt, false},
    {"IsOperationChequeClosed",
     [](StoreIoFaults& t) {
         return [&t] {
             bool closed = false;
             return t.core->IsOperationChequeClosed("b", closed);
         };
     },
     std::nullopt, false},
    // These two cannot report a code: on an error they answer true.
    {"IsDelayedEmpty", [](StoreIoFaults& t) { return [&t] { return t.core->IsDelayedEmpty() ? 1 : 0; }; }, 1, false},
    {"IsReverseEmpty", [](StoreIoFaults& t) { return [&t] { return t.core->IsReverseEmpty() ? 1 : 0; }; }, 1, false},
    // The uploader's store starting over the file: schema, locks, old rows.
    {"Init",
     [](StoreIoFaults& t) {
         return [&t] {
             Store uploader = t.Create("BatchLoaderDbClient");
             const int result = uploader->Init();
             uploader->UnInit();
             return result;
         };
     }},
};

TEST_P(StoreIoFaults, ReportsTheCodeAndLosesNothing)
{
    const StoreOperation& operation = std::get<0>(GetParam());
    const FaultKind& fault = std::get<1>(GetParam());
    const std::function<int()> call = operation.ready(*this);
    const std::string before = Cli(DbPath(), kContent);
    const int faults = RunWithFaults(
        vfs, fault.op, call,
        [&](int result) {
            // -1: the fault struck where the provider opens the file or
            // prepares a statement, which give no SQL code.
            const int code = operation.onFault.value_or(fault.code);
            EXPECT_TRUE(result == code || (result == -1 && !operation.onFault)) << result;
            EXPECT_EQ(before, Cli(DbPath(), kContent));
            // The store goes on: the next operation finds what it stored.
            bool closed = false;
            EXPECT_EQ(0, core->IsChequeClosed("k1", closed));
            EXPECT_TRUE(closed);
        },
        fault.action,
        // Another connection's commit empties the store's page cache, so the
        // operation reads the file again.
        [this] { Exec("INSERT INTO DB_OPTIONS (Name, Value) VALUES ('Touched', random())"); });
    if (operation.writes || fault.op == CFaultVfs::Op::Read) {
        EXPECT_LT(0, faults) << "no fault struck";
    }
}

INSTANTIATE_TEST_SUITE_P(Store, StoreIoFaults,
                         ::testing::Combine(::testing::ValuesIn(kStoreOperations), ::testing::ValuesIn(kFaultKinds)),
                         [](const ::testing::TestParamInfo<StoreIoFaults::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kestrin_test
