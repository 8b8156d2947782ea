// Flush through the core and its batch uploader, whose client is the test
// double: what the core answers for each end of the pass.
#include <ostream>
#include <string>
#include <vector>

#include "EngineTest.h"

namespace kestrin_test {
namespace {

class Flush : public EngineTest
{
protected:
    const char* CoreName() const override { return "FlushQOR"; }
    void SetUp() override
    {
        EngineTest::SetUp();
        // Only the test's own Flush passes: no background pass beside it.
        ASSERT_EQ(0, core->EnableBkgndFlush(0));
        AttachCentre("BatchLoaderMorvane");
        first = Stored("NeedReverse");
        second = Stored("NeedReverse");
    }
    std::string first;
    std::string second;
};

struct FlushCase
{
    const char* name;
    std::vector<int> reverses;  // the centre's answers to the uploader's reversals
    int result;
    const char* firstStatus;
    const char* secondStatus;
};

void PrintTo(const FlushCase& c, std::ostream* out)
{
    *out << c.name;
}

class FlushTable : public Flush, public ::testing::WithParamInterface<FlushCase>
{};

// 2 when part of the work was done before a reversal got no answer; 0 when
// nothing is left; the failure's code when nothing could be done.
TEST_P(FlushTable, ResultFollowsWhatThePassLeft)
{
    const FlushCase& c = GetParam();
    centre.reverses.assign(c.reverses.begin(), c.reverses.end());
    EXPECT_EQ(c.result, core->Flush()) << log.All();
    EXPECT_EQ(static_cast<int>(c.reverses.size()), centre.Count("Reverse"));
    EXPECT_STREQ(c.firstStatus, Row(first)->GetStatus());
    EXPECT_STREQ(c.secondStatus, Row(second)->GetStatus());
}

const FlushCase kFlushCases[] = {
    {"PartDoneThenNoAnswer", {0, -481}, 2, "Cancelled", "NeedReverse"},
    {"AllDone", {0, 0}, 0, "Cancelled", "Cancelled"},
    {"NothingDone", {-481}, -481, "NeedReverse", "NeedReverse"},
};

INSTANTIATE_TEST_SUITE_P(Passes, FlushTable, ::testing::ValuesIn(kFlushCases),
                         [](const ::testing::TestParamInfo<FlushCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrin_test
