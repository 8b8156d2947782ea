// The status an online operation is stored with, decided from the client's
// result and, where the operation may not wait, an immediate reversal.
#include <string>
#include <vector>

#include "EngineTest.h"
#include "cardholder_request_interface.h"

namespace kestrin_test {
namespace {

// What happens to an operation after the client's result.
enum Outcome
{
    kDone,       // 0: "Authorized" (may be uploaded later) or "Complete"
    kRefused,    // refused by the centre or the validation: "Error"
    kDelayed,    // no answer, kept for the upload: "Delayed", result 1
    kReversed,   // no answer: reversed at once
    kUnreached,  // no answer and no point reversing: "Error"
};

struct StatusRow
{
    int mode;
    bool offlineAllowed;
    int client;
    int reverse;  // the immediate reversal's answer, where one is sent
};

Outcome Expected(const StatusRow& row)
{
    if (row.client == 0) return kDone;
    if (row.client == -150 || row.client == -991 || row.client == -584) return kRefused;
    if (row.offlineAllowed && row.mode == 0) return kDelayed;
    if (row.client == -481 || row.client == -583 || row.client == -581) return kUnreached;
    return kReversed;  // -172 (not the centre's refusal) and -582
}

std::vector<StatusRow> AllRows()
{
    std::vector<StatusRow> rows;
    for (int mode : {0, 2})
        for (bool allowed : {true, false})
            for (int client : {0, -150, -172, -991, -584, -481, -583, -581, -582}) {
                const StatusRow row{mode, allowed, client, 0};
                if (Expected(row) != kReversed) {
                    rows.push_back(row);
                    continue;
                }
                for (int reverse : {0, -150, -481}) rows.push_back(StatusRow{mode, allowed, client, reverse});
            }
    return rows;
}

class Status : public EngineTest, public ::testing::WithParamInterface<StatusRow>
{};

TEST_P(Status, OfTheStoredRowFollowsTheClientsResult)
{
    const StatusRow row = GetParam();
    centre.results["AuthPoints_V1"] = row.client;
    centre.reverses.push_back(row.reverse);
    const auto request = Purchase(row.offlineAllowed ? "C" : "P");
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    const auto response = NewResponse();

    const int result = core->AuthPoints(request, response, row.mode, "");

    const Outcome outcome = Expected(row);
    const Operation stored = Row(id);
    ASSERT_TRUE(stored.Get() != nullptr);
    const bool reversed = outcome == kReversed;
    EXPECT_EQ(reversed ? 1 : 0, centre.Count("Reverse"));
    EXPECT_EQ(row.client, stored->GetExtendedErrorCode());
    EXPECT_STREQ(row.offlineAllowed ? "AuthPoints(Accounting)" : "AuthPoints(Payment)", stored->GetOperType());
    switch (outcome) {
        case kDone:
            EXPECT_STREQ(row.offlineAllowed && row.mode == 0 ? "Authorized" : "Complete", stored->GetStatus());
            EXPECT_EQ(0, result);
            EXPECT_EQ("AuthPointsCheque True", Cheque(response));
            break;
        case kDelayed:
            EXPECT_STREQ("Delayed", stored->GetStatus());
            EXPECT_EQ(1, stored->GetErrorCode());
            EXPECT_EQ(1, result);
            EXPECT_EQ("AuthPointsCheque False", Cheque(response));
            break;
        default:
            // Accepted or refused reversals leave "Error"; one without answer
            // leaves the row to be reversed later.
            EXPECT_STREQ(reversed && row.reverse == -481 ? "NeedReverse" : "Error", stored->GetStatus());
            EXPECT_EQ(row.client, stored->GetErrorCode());
            EXPECT_EQ(row.client, result);
            EXPECT_EQ("", Cheque(response));
            break;
    }
    // Reversal columns: kept only on a row that still waits for its reversal.
    const bool columns = reversed && row.reverse == -481;
    EXPECT_EQ(columns ? row.reverse : 0, stored->GetReverseErrorCode());
    EXPECT_EQ(columns ? 14u : 0u, std::string(stored->GetReverseDateTime()).size());
    // The request is a new transaction for its next use.
    EXPECT_NE(id, Object<loyalty::ITransaction>(request)->GetID());
}

std::string RowName(const ::testing::TestParamInfo<StatusRow>& info)
{
    const StatusRow& row = info.param;
    auto code = [](int value) { return value < 0 ? "m" + std::to_string(-value) : std::to_string(value); };
    return "mode" + std::to_string(row.mode) + (row.offlineAllowed ? "_offline" : "_online") + "_client" +
           code(row.client) + "_reverse" + code(row.reverse);
}

INSTANTIATE_TEST_SUITE_P(Engine, Status, ::testing::ValuesIn(AllRows()), RowName);

// The operations without mode follow the same road from their own table.
struct PlainRow
{
    const char* name;
    int client;
    int reverse;
    const char* status;
    int reverseCalls;
};

class PlainOperation : public EngineTest, public ::testing::WithParamInterface<PlainRow>
{};

TEST_P(PlainOperation, IsStoredUnderItsNameAndReversedWhenItMayNotWait)
{
    const PlainRow row = GetParam();
    centre.results[row.name] = row.client;
    centre.reverses.push_back(row.reverse);
    const auto request = ForCard(core->CreateAuthRequest());
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    const auto response = NewResponse();

    const std::string name = row.name;
    const int result = name == "Activate" ? core->Activate(request, response) : core->AuthGift(request, response);

    EXPECT_EQ(row.client, result);
    const Operation stored = Row(id);
    ASSERT_TRUE(stored.Get() != nullptr);
    EXPECT_STREQ(row.name, stored->GetOperType());
    EXPECT_STREQ(row.status, stored->GetStatus());
    EXPECT_EQ(row.reverseCalls, centre.Count("Reverse"));
    EXPECT_EQ(row.client == 0 ? name + "Cheque True" : "", Cheque(response));
}

INSTANTIATE_TEST_SUITE_P(Engine, PlainOperation,
                         ::testing::Values(PlainRow{"Activate", 0, 0, "Complete", 0},
                                           PlainRow{"Activate", -582, -481, "NeedReverse", 1},
                                           PlainRow{"AuthGift", -582, 0, "Error", 1},
                                           PlainRow{"AuthGift", -481, 0, "Error", 0},
                                           PlainRow{"AuthGift", -250, 0, "Error", 0}));

// A cardholder request may wait: without an answer it is kept for the
// upload, never reversed.
TEST_F(EngineTest, SetCardholderWithoutAnswerIsDelayedNeverReversed)
{
    const auto request = ForCard(core->CreateCardholderRequest());
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    const auto response = NewResponse();

    // The test double sends SetCardholder to the centre, which is not there.
    EXPECT_EQ(1, core->SetCardholder(request, response)) << log.All();

    const Operation stored = Row(id);
    ASSERT_TRUE(stored.Get() != nullptr);
    EXPECT_STREQ("SetCardholder", stored->GetOperType());
    EXPECT_STREQ("Delayed", stored->GetStatus());
    EXPECT_GT(0, stored->GetExtendedErrorCode());
    EXPECT_EQ(0, centre.Count("Reverse"));
    EXPECT_EQ("SetCardholderCheque False", Cheque(response));
}

}  // namespace
}  // namespace kestrin_test
