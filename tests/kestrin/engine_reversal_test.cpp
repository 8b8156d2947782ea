// Reversals of earlier operations: online in modes 0 and 2, offline in
// modes 1 and 3, by condition, and the core never waiting for a row its own
// offline lists hold.
#include <string>
#include <vector>

#include "EngineTest.h"
#include "reverse_response_interface.h"
#include "support/SqliteCli.h"
#include "support/TestSecrets.h"

namespace kestrin_test {
namespace {

// One line of the table below: how the reversal is sent, what the centre answers, and what the
// host and the stored row must show for it.
struct ReverseRow
{
    int mode;
    int answer;  // the centre's answer, or ScriptedCentre::kThrow
    int result;
    const char* status;  // of the reversed row afterwards
};

class OnlineReverse : public EngineTest, public ::testing::WithParamInterface<ReverseRow>
{};

TEST_P(OnlineReverse, OfAnAuthorizedOperation)
{
    const ReverseRow row = GetParam();
    const std::string id = Stored("Authorized");
    // A single scripted answer for the single reversal that the call is expected to send.
    centre.reverses = {row.answer};

    EXPECT_EQ(row.result, core->Reverse(Transaction(id), row.mode)) << log.All();

    EXPECT_EQ(1, centre.Count("Reverse"));
    const Operation stored = Row(id);
    EXPECT_STREQ(row.status, stored->GetStatus());
    // The reversal's columns stay on the rows still or already reversed.
    const std::string status = row.status;
    // Rows left Authorized or turned to Error are not checked for these columns. A thrown
    // exception is left out too, because kThrow is a mark for the double and not an answer that
    // could be stored.
    if ((status == "NeedReverse" || status == "Cancelled") && row.answer != ScriptedCentre::kThrow) {
        EXPECT_STREQ("User", stored->GetReverseCause());
        EXPECT_EQ(row.answer, stored->GetReverseErrorCode());
    }
    // Of the answers in the table only -584 reaches the operation's own error code; the others,
    // -481 included, leave it at 0.
    EXPECT_EQ(row.answer == -584 ? -584 : 0, stored->GetErrorCode());
}

// Modes 0 and 2 agree on 0, -212 and -284, which cancel the row, and on -584, which is returned
// and marks it Error. They part where the reversal was not settled: after -150 or an exception the
// row waits in both modes, but mode 0 returns 1 and mode 2 returns 0. For -481 mode 0 returns 1
// and leaves the row waiting, while mode 2 returns -481 and leaves it Authorized.
INSTANTIATE_TEST_SUITE_P(
    Engine, OnlineReverse,
    ::testing::Values(ReverseRow{0, 0, 0, "Cancelled"}, ReverseRow{0, -212, 0, "Cancelled"},
                      ReverseRow{0, -284, 0, "Cancelled"}, ReverseRow{0, -584, -584, "Error"},
                      ReverseRow{0, -150, 1, "NeedReverse"}, ReverseRow{0, -481, 1, "NeedReverse"},
                      ReverseRow{0, ScriptedCentre::kThrow, 1, "NeedReverse"}, ReverseRow{2, 0, 0, "Cancelled"},
                      ReverseRow{2, -212, 0, "Cancelled"}, ReverseRow{2, -284, 0, "Cancelled"},
                      ReverseRow{2, -584, -584, "Error"}, ReverseRow{2, -150, 0, "NeedReverse"},
                      ReverseRow{2, ScriptedCentre::kThrow, 0, "NeedReverse"}, ReverseRow{2, -481, -481, "Authorized"},
                      ReverseRow{2, -583, -583, "Authorized"}, ReverseRow{2, -172, -172, "Authorized"},
                      ReverseRow{2, -581, -581, "Authorized"}));

TEST_F(EngineTest, OfflineReversalChangesNothingUntilTheCommit)
{
    const std::string id = Stored("Authorized");
    EXPECT_EQ(1, core->Reverse(Transaction(id), 1));
    EXPECT_STREQ("Authorized", Row(id)->GetStatus());
    // Mode 3 commits at once, and that commit also takes the reversal kept in mode 1 above, so two
    // rows wait afterwards and not one.
    EXPECT_EQ(1, core->Reverse_1_9(Transaction(Stored("Authorized")), 3));
    EXPECT_EQ(2, Count("Status='NeedReverse' AND ReverseCause='User'"));
    EXPECT_EQ(0, centre.Count("Reverse"));
}

TEST_F(EngineTest, AnUnknownTransactionGetsAStandInRow)
{
    EXPECT_EQ(0, core->Reverse(Transaction("NEVERSTORED"), 0));
    EXPECT_EQ(1, Count("ID='NEVERSTORED' AND OperType='Unknown' AND Status='Cancelled'"));
    EXPECT_EQ(1, log.Count("операция в базе не найдена - будет сформирована фиктивная операция"));
    // Nothing left to reverse: the row is not sent again.
    EXPECT_EQ(0, core->Reverse(Transaction("NEVERSTORED"), 0));
    // Still one reversal after two calls: the second found the cancelled row and answered 0
    // without asking the centre.
    EXPECT_EQ(1, centre.Count("Reverse"));
}

TEST_F(EngineTest, ReverseChequeWritesTheReversalsCheque)
{
    Object<loyalty::IReverseResponse> response;
    response.Attach(core->CreateReverseResponse());
    EXPECT_EQ(0, core->ReverseCheque(Transaction(Stored("Authorized")), response, 0));
    EXPECT_STREQ("ReverseCheque True", response->GetChequeMessage());
    const std::string unanswered = Stored("Authorized");
    centre.reverses = {-481};
    // The same response object is used again, so the text left by the first call has to be
    // replaced, here by the cheque of a reversal that got no answer.
    EXPECT_EQ(1, core->ReverseCheque(Transaction(unanswered), response, 0));
    EXPECT_STREQ("ReverseCheque False", response->GetChequeMessage());
    // The response is optional: without one the reversal still succeeds. The scripted -481 was
    // used up by the call before.
    EXPECT_EQ(0, core->ReverseCheque(Transaction(Stored("Authorized")), nullptr, 0));
}

// Each test starts with one offline reversal already kept, because ConditionalReverse works on the
// same lists and must not lose what they held before.
class ConditionalReverse : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        kept = Stored("Authorized");
        ASSERT_EQ(1, core->Reverse(Transaction(kept), 1));
    }
    std::string kept;
};

TEST_F(ConditionalReverse, NothingMatchingIsNothingToDo)
{
    EXPECT_EQ(0, core->ConditionalReverse("ID='NO-SUCH-ID'"));
    EXPECT_EQ(1, log.Count("Нет операций соответствующих условию - отменять нечего"));
    // A condition without matches must not drop the earlier entry: after this commit its row is
    // waiting for reversal.
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_STREQ("NeedReverse", Row(kept)->GetStatus());
}

TEST_F(ConditionalReverse, QueuesEveryMatchAndCommits)
{
    Stored("Authorized", "C7");
    Stored("Authorized", "C7");
    EXPECT_EQ(0, core->ConditionalReverse("ALL_OPERATIONS.ChequeID='C7'")) << log.All();
    // The cause tells these rows from the one kept in the setup: a reversal by condition writes
    // UserCondition, one asked for by transaction writes User.
    EXPECT_EQ(2, Count("ALL_OPERATIONS.ChequeID='C7' AND Status='NeedReverse' AND ReverseCause='UserCondition'"));
    // The commit took what was kept before as well.
    EXPECT_STREQ("NeedReverse", Row(kept)->GetStatus());
    EXPECT_EQ(0, centre.Count("Reverse"));
}

TEST_F(ConditionalReverse, AClosedChequeFailsTheCallAndKeepsWhatWasKeptBefore)
{
    Stored("Authorized", "C7");
    Stored("Authorized", "C8");
    ASSERT_EQ(0, core->CloseCheque("C8"));
    // The condition matches one row that could be reversed and one on a closed cheque. The call is
    // all or nothing, so the zero count below covers the C7 row as well.
    EXPECT_EQ(-429, core->ConditionalReverse("ALL_OPERATIONS.ChequeID IN ('C7','C8')"));
    EXPECT_EQ(0, Count("Status='NeedReverse'"));
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_STREQ("NeedReverse", Row(kept)->GetStatus());
    // Exactly one row after the commit: the C7 entry queued by the failed call was taken back out,
    // and only the reversal from the setup remained to be stored.
    EXPECT_EQ(1, Count("Status='NeedReverse'"));
}

// A row changed behind the store's back is neither shown to the host nor
// reversed by condition; its certified neighbour is.
TEST_F(ConditionalReverse, ATamperedRowIsNeitherSelectedNorReversed)
{
    const std::string tampered = Stored("Authorized", "C7");
    const std::string certified = Stored("Authorized", "C7");
    // The update gives ForceFlag its own value, so no data differs afterwards. Writing to the row
    // outside the store is enough for the store to stop showing it.
    test_support::ForgeRows(TerminalDir() + "base/qor.db3",
                            "UPDATE ALL_OPERATIONS SET ForceFlag=ForceFlag WHERE ID='" + tampered + "'");
    // Two rows carry this cheque, but the count through the store sees only the certified one.
    EXPECT_EQ(1, Count("ALL_OPERATIONS.ChequeID='C7'"));
    EXPECT_EQ(0, Count("ID='" + tampered + "'"));

    EXPECT_EQ(0, core->ConditionalReverse("ALL_OPERATIONS.ChequeID='C7'")) << log.All();
    EXPECT_EQ(1, Count("ID='" + certified + "' AND Status='NeedReverse' AND ReverseCause='UserCondition'"));
    // Read straight from the database file, because the store no longer shows this row and could
    // not tell whether its status had changed.
    EXPECT_EQ("Authorized", test_support::Cli(TerminalDir() + "base/qor.db3",
                                              "SELECT Status FROM ALL_OPERATIONS WHERE ID='" + tampered + "'"));
    EXPECT_EQ(0, centre.Count("Reverse"));
}

// A row held by an offline reversal, met again on the same thread: each
// call takes it over or leaves it, none waits for it. A hang fails by the
// test's time limit.
TEST_F(EngineTest, NeverWaitsForARowItsOwnOfflineListHolds)
{
    // Each part of the test stores a fresh row and holds it with a reversal in mode 1, then meets
    // it again by another route.
    const std::string paid = Stored("NeedReverse");
    ASSERT_EQ(1, core->Reverse(Transaction(paid), 1));
    // A points payment first sends the waiting reversals, and so runs into the held row; GetInfo
    // below does the same.
    EXPECT_EQ(0, core->AuthPoints(Purchase("P"), NewResponse(), 0, ""));
    EXPECT_STREQ("Cancelled", Row(paid)->GetStatus());

    const std::string asked = Stored("NeedReverse");
    ASSERT_EQ(1, core->Reverse(Transaction(asked), 1));
    EXPECT_EQ(0, core->GetInfo(test_support::kHostCardNumber, 3, NewResponse()));
    EXPECT_STREQ("Cancelled", Row(asked)->GetStatus());

    const std::string online = Stored("NeedReverse");
    ASSERT_EQ(1, core->Reverse(Transaction(online), 1));
    // The online reversal takes the row over from the offline list, and the row is cancelled with
    // the cause User.
    EXPECT_EQ(0, core->Reverse(Transaction(online), 0));
    EXPECT_STREQ("Cancelled", Row(online)->GetStatus());
    EXPECT_STREQ("User", Row(online)->GetReverseCause());

    const std::string twice = Stored("NeedReverse");
    ASSERT_EQ(1, core->Reverse(Transaction(twice), 1));
    // The same row is put offline twice. The second call is accepted like the first, and the
    // commit must then cope with both without failing.
    EXPECT_EQ(1, core->Reverse(Transaction(twice), 1));
    EXPECT_EQ(0, core->CommitOfflineOperations()) << log.All();
    EXPECT_STREQ("NeedReverse", Row(twice)->GetStatus());
    EXPECT_STREQ("User", Row(twice)->GetReverseCause());
}

}  // namespace
}  // namespace kestrin_test
