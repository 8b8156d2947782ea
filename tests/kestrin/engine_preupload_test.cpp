// Stored reversals sent before a request that may not wait.
#include <string>

#include "EngineTest.h"
#include "info_request_interface.h"
#include "support/TestSecrets.h"

namespace kestrin_test {
namespace {

// Each test starts with two rows waiting for reversal. The base setup has to run first, since the
// rows are stored through what it prepares.
class PreUpload : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        first = Stored("NeedReverse");
        second = Stored("NeedReverse");
    }
    std::string first;
    std::string second;
};

TEST_F(PreUpload, ReversesEveryWaitingRowBeforeAPointsPayment)
{
    // The answers are used up in order, one for each reversal. The test does not fix which row
    // gets which, so the -584 is looked for by count below.
    centre.reverses = {0, -584};
    EXPECT_EQ(0, core->AuthPoints(Purchase("P"), NewResponse(), 0, ""));
    EXPECT_EQ(2, centre.Count("Reverse"));
    EXPECT_EQ(1, centre.Count("AuthPoints_V1"));
    // -584 is as final as the centre's refusal: nothing to reverse again.
    EXPECT_STREQ("Cancelled", Row(first)->GetStatus());
    EXPECT_STREQ("Cancelled", Row(second)->GetStatus());
    EXPECT_EQ(1, Count("ReverseErrorCode=-584"));
}

TEST_F(PreUpload, StopsUnregisteredAtTheFirstReversalWithoutAnswer)
{
    centre.reverses = {0, -481};
    const auto request = Purchase("P");
    // Taken before the call, so that the missing row can be looked up by it afterwards.
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    EXPECT_EQ(-481, core->AuthPoints(request, NewResponse(), 0, ""));
    EXPECT_EQ(0, centre.Count("AuthPoints_V1"));
    EXPECT_EQ(0, Count("ID='" + id + "'"));
    // The reversal answered before the failure stays done: one row is cancelled, and only the
    // other still waits.
    EXPECT_EQ(1, Count("Status='Cancelled'"));
    const auto waiting = Rows("Status='NeedReverse'");
    ASSERT_EQ(1u, waiting.size());
    EXPECT_EQ(-481, waiting.front()->GetReverseErrorCode());
}

TEST_F(PreUpload, GetInfoSendsThemFirstGetInfoDealsAndAccrualsNever)
{
    EXPECT_EQ(0, core->AuthPoints(Purchase("C"), NewResponse(), 0, ""));
    Object<loyalty::IInfoDealsResponse> deals;
    deals.Attach(core->CreateInfoDealsResponse());
    EXPECT_EQ(0, core->GetInfoDeals(Transaction("T-DEALS"), deals));
    // Has to be checked before GetInfo: the accrual and the deals request have both succeeded
    // while the two rows were still waiting.
    EXPECT_EQ(0, centre.Count("Reverse"));

    const auto response = NewResponse();
    EXPECT_EQ(0, core->GetInfo(test_support::kHostCardNumber, 3, response));
    EXPECT_EQ(2, centre.Count("Reverse"));
    EXPECT_EQ(0, Count("Status='NeedReverse'"));
    EXPECT_EQ("GetInfoCheque True", Cheque(response));
}

}  // namespace
}  // namespace kestrin_test
