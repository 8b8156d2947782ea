// Operations kept offline in the core, committed to the store in one
// transaction or cancelled.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTest.h"
#include "morvane_interface.h"
#include "support/CallBySlot.h"

namespace kestrin_test {
namespace {

// The operations of the client interface in their slot order.
constexpr std::string_view kClientOperations[] = {
#define MORVANE_OPERATION_1_8(result, name, parameters) #name,
#define MORVANE_OPERATION_1_9 MORVANE_OPERATION_1_8
#define MORVANE_OPERATION_1_10 MORVANE_OPERATION_1_8
#define MORVANE_OPERATION_1_11 MORVANE_OPERATION_1_8
#include "morvane_operations.def"
};

constexpr int ClientSlot(std::string_view name)
{
    int slot = 0;
    while (kClientOperations[slot] != name) ++slot;
    return test_support::kFirstOwnSlot + slot;
}

// While it lives, the client's UnInit throws the kit's own exception: the
// client's IMorvane is given a copy of its table of virtual operations with
// that one slot replaced (the real client has no failure to script there).
class CFailingClientUnInit
{
public:
    explicit CFailingClientUnInit(loyalty::IMorvane* client)
        : m_object(reinterpret_cast<void***>(client)), m_table(*m_object)
    {
        calls = 0;
        // The offset and type entries before the operations come along.
        std::copy(m_table - kPrefix, m_table + kSlots, m_copy);
        m_copy[kPrefix + ClientSlot("UnInit")] = reinterpret_cast<void*>(&UnInit);
        *m_object = m_copy + kPrefix;
    }
    ~CFailingClientUnInit() { *m_object = m_table; }
    CFailingClientUnInit(const CFailingClientUnInit&) = delete;
    CFailingClientUnInit& operator=(const CFailingClientUnInit&) = delete;

    static inline int calls = 0;

private:
    static constexpr int kPrefix = 2;
    static constexpr int kSlots = test_support::kFirstOwnSlot + static_cast<int>(std::size(kClientOperations));

    static int UnInit(void*)
    {
        ++calls;
        throw ulmarsh::CException(-7, "сбой", "сбой клиента");
    }

    void*** m_object;
    void** m_table;
    void* m_copy[kPrefix + kSlots];
};

TEST_F(EngineTest, KeptOperationsAreStoredDelayedByTheCommit)
{
    const auto accrual = Purchase("C");
    const std::string first = Object<loyalty::ITransaction>(accrual)->GetID();
    const auto response = NewResponse();
    EXPECT_EQ(1, core->AuthPoints(accrual, response, 1, "C1"));
    EXPECT_STREQ("", core->GetLastErrorText(1));
    EXPECT_EQ("AuthPointsCheque False", Cheque(response));
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, "C1"));
    const std::string reversed = Stored("Authorized");
    EXPECT_EQ(1, core->Reverse(Transaction(reversed), 1));
    EXPECT_EQ(1, Count());
    EXPECT_TRUE(centre.calls.empty());

    EXPECT_EQ(0, core->CommitOfflineOperations());

    EXPECT_EQ(2, Count("Status='Delayed' AND ChequeID='C1' AND ErrorCode=1 AND ForceFlag=1"));
    EXPECT_EQ(1, Count("ID='" + first + "' AND OperType='AuthPoints(Accounting)'"));
    EXPECT_EQ(1, Count("ID='" + reversed + "' AND Status='NeedReverse' AND ReverseCause='User'"));
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_EQ(3, Count());
}

TEST_F(EngineTest, ARefundIsStoredLikeAnAccrual)
{
    const auto request = RefundOf("C");
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    const auto response = NewRefundResponse();
    EXPECT_EQ(0, core->Refund(request, response, 0, ""));
    EXPECT_EQ(1, Count("ID='" + id + "' AND OperType='Refund(Accounting)' AND Status='Authorized'"));
    EXPECT_EQ(1, centre.Count("Refund_V1"));
    EXPECT_EQ(0, centre.Count("Reverse"));
}

TEST_F(EngineTest, AutoCommitStoresTheOperationAtOnce)
{
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 3, ""));
    EXPECT_EQ(1, Count("Status='Delayed' AND ForceFlag=3 AND ErrorCode=1"));
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_EQ(1, Count());
}

TEST_F(EngineTest, APointsPaymentCannotBeKeptOffline)
{
    EXPECT_EQ(-584, core->AuthPoints(Purchase("P"), NewResponse(), 1, ""));
    EXPECT_EQ(1, log.Count("Данная операция не может быть выполнена в offline"));
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_EQ(0, Count());
}

TEST_F(EngineTest, CancelDropsEverythingAndFreesHeldRows)
{
    const std::string held = Stored("NeedReverse");
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, ""));
    EXPECT_EQ(1, core->Reverse(Transaction(held), 1));
    EXPECT_EQ(0, core->CancelOfflineOperations());
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_EQ(1, Count());
    // Free again: the waiting reversal is sent before the next points payment.
    EXPECT_EQ(0, core->AuthPoints(Purchase("P"), NewResponse(), 0, ""));
    EXPECT_STREQ("Cancelled", Row(held)->GetStatus());
}

// A row the store refuses undoes the whole commit, and the kept operations
// wait for the next one.
TEST_F(EngineTest, ARefusedCommitStoresNothingAndKeepsTheLists)
{
    Stored("Authorized", "C1");
    const std::string held = Stored("Authorized");
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, ""));
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, "C1"));
    EXPECT_EQ(1, core->Reverse(Transaction(held), 1));
    ASSERT_EQ(0, core->CloseCheque("C1"));

    EXPECT_EQ(-598, core->CommitOfflineOperations());
    EXPECT_EQ(2, Count());
    EXPECT_STREQ("Authorized", Row(held)->GetStatus());

    // A failed auto-commit takes back only its own entry.
    EXPECT_EQ(-598, core->AuthPoints(Purchase("C"), NewResponse(), 3, ""));
    EXPECT_EQ(2, Count());

    // Once the refused operation is gone, the rest is stored.
    ASSERT_EQ(0, core->CancelOfflineOperations());
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, ""));
    EXPECT_EQ(1, core->Reverse(Transaction(held), 3));
    EXPECT_EQ(3, Count());
    EXPECT_STREQ("NeedReverse", Row(held)->GetStatus());
}

TEST_F(EngineTest, TheListsOutliveUnInitAndInit)
{
    const std::string held = Stored("Authorized");
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, ""));
    EXPECT_EQ(1, core->Reverse(Transaction(held), 1));
    EXPECT_EQ(1, core->Reverse(Transaction("NEVERSTORED"), 1));
    ASSERT_EQ(0, core->UnInit());
    ASSERT_EQ(0, core->Init());

    EXPECT_EQ(0, core->CommitOfflineOperations());

    EXPECT_EQ(1, Count("Status='Delayed'"));
    EXPECT_STREQ("NeedReverse", Row(held)->GetStatus());
    EXPECT_EQ(1, Count("ID='NEVERSTORED' AND OperType='Unknown' AND Status='NeedReverse' AND ReverseCause='User'"));
}

// Released without a commit after UnInit: the entries end without touching
// the store's released connection (ASan watches).
TEST_F(EngineTest, ReleasedWithKeptOperationsAfterUnInit)
{
    const std::string held = Stored("Authorized");
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, ""));
    EXPECT_EQ(1, core->Reverse(Transaction(held), 1));
    ASSERT_EQ(0, core->UnInit());
    core.Release();
    m_host.reset();
}

// An undo step that fails leaves the steps before it for the core's end,
// where they still find what they undo: the held rows' locks are given up
// on lists that are still there (ASan watches), and a step whose child is
// already released is only logged.
TEST_F(EngineTest, StepsLeftByAFailedUnInitRunBeforeTheListsGo)
{
    const std::string held = Stored("Authorized");
    EXPECT_EQ(1, core->AuthPoints(Purchase("C"), NewResponse(), 1, ""));
    EXPECT_EQ(1, core->Reverse(Transaction(held), 1));
    Object<loyalty::IMorvane> client;
    client.Attach(static_cast<loyalty::IMorvane*>(
        m_host->Factory()->CreateObject("Morvane", loyalty::IMorvane::IID, Object<ulmarsh::IObject>(core).Get())));
    ASSERT_TRUE(client.Get() != nullptr);
    {
        CFailingClientUnInit failing(client.Get());
        log.Clear();
        core->UnInit();
        EXPECT_EQ(1, CFailingClientUnInit::calls);
    }
    client.Release();
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "UnInitMorvane - ok")) << log.All();
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "UnInitDbClient - ok")) << log.All();

    log.Clear();
    core.Release();
    EXPECT_EQ(1, log.Count("UnInitLogMgr - ok")) << log.All();
    EXPECT_EQ(1, log.Count("UnLockProfile - ok")) << log.All();
    EXPECT_LE(1, log.Count("Ошибка при отмене шага инициализации")) << log.All();
    m_host.reset();
}

}  // namespace
}  // namespace kestrin_test
