// Old rows go at Init, by row limit and by age, except those still to be sent
// or reversed.
#include <time.h>

#include <string>

#include "StoreTest.h"
#include "support/DateTimeText.h"

namespace kestrin_test {
namespace {

struct OldRowsCase
{
    const char* name;
    const char* rowLimit;
    // Each row: its status, and whether its DateTime is years old.
    const char* rows;
    // The row ids left, in order.
    const char* left;
};

class OldRows : public StoreTest, public ::testing::WithParamInterface<OldRowsCase>
{};

TEST_P(OldRows, GoAtInitButDelayedAndNeedReverseStay)
{
    const OldRowsCase& param = GetParam();
    Boot(std::string("<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.4\" RowLimit=\"") + param.rowLimit + "\"/>");
    Store core = Open();
    const std::string now = test_support::DateTimeText(time(nullptr));
    std::string values;
    for (const char* row = param.rows; *row != '\0'; ++row) {
        const char* status = nullptr;
        switch (*row | 0x20) {
            case 'c':
                status = "'Complete'";
                break;
            case 'a':
                status = "'Authorized'";
                break;
            case 'd':
                status = "'Delayed'";
                break;
            case 'n':
                status = "'NeedReverse'";
                break;
            case 'e':
                status = "'Error'";
                break;
            default:
                status = "NULL";
        }
        // Upper case: a row from 2001.
        const std::string dateTime = (*row & 0x20) != 0 ? now : "20010101120000";
        values += std::string(values.empty() ? "" : ", ") + "('" + dateTime + "', " + status + ")";
    }
    Exec("INSERT INTO ALL_OPERATIONS (DateTime, Status) VALUES " + values);
    Store uploader = Open("BatchLoaderDbClient");
    EXPECT_EQ(param.left, Cli(DbPath(), "SELECT group_concat(ROWID, ' ') FROM ALL_OPERATIONS"));
}

// Statuses: c Complete, a Authorized, d Delayed, n NeedReverse, e Error,
// x NULL; upper case for a row older than TimeLimit (90 days).
INSTANTIATE_TEST_SUITE_P(Store, OldRows,
                         ::testing::Values(OldRowsCase{"NothingToDelete", "10000", "cadnex", "1 2 3 4 5 6"},
                                           OldRowsCase{"RowLimitTwo", "2", "cadnecx", "3 4 6 7"},
                                           OldRowsCase{"RowLimitZero", "0", "cadnex", "3 4 6"},
                                           OldRowsCase{"OldAuthorizedGoes", "10000", "ACDNEXc", "3 4 6 7"}),
                         [](const ::testing::TestParamInfo<OldRowsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrin_test
