// The result-code list's classes and the finality questions asked of them,
// and the 14-digit date-time text.
#include "common/date_time_text.h"
#include "common/result_codes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using loyalty::IsCentreRefusal;
using loyalty::IsFinalResult;

TEST(ResultCodes, RefusalsAndFinalResults)
{
    struct Row
    {
        int code;
        bool refusal;
        bool final;
    };
    const Row rows[] =
        {
            {0, false, true},     {-100, true, true},    // an unlisted status code of the centre
            {-136, true, true},   {-172, false, false},  // service temporarily unavailable
            {-250, true, true},   {-399, true, true},   {-99, false, false},  {-400, false, false},
            {-401, false, false}, {-481, false, false}, {-509, false, false}, {-581, false, false},
            {-584, false, true},  // the validator's refusal: nothing was sent
            {-590, false, false}, {-991, true, true},   {-996, false, false},  // the centre's internal error
            {1, false, false},
        };
    for (const Row& row : rows) {
        EXPECT_EQ(row.refusal, IsCentreRefusal(row.code)) << "code " << row.code;
        EXPECT_EQ(row.final, IsFinalResult(row.code)) << "code " << row.code;
    }
}

// Each code's text belongs to one side: the core's codes have none of the
// client's, the client's none of the core's.
TEST(ResultCodes, TextsBelongToOneSide)
{
    EXPECT_STREQ("Операция будет выполнена позже", loyalty::CoreResultText(1));
    EXPECT_STREQ("Ошибка при обращении к базе данных", loyalty::CoreResultText(-598));
    EXPECT_EQ(nullptr, loyalty::CoreResultText(-584));
    EXPECT_EQ(nullptr, loyalty::CoreResultText(-568));  // listed without a text
    EXPECT_EQ(nullptr, loyalty::CoreResultText(-12345));
    EXPECT_STREQ("Неверный формат данных запроса ", loyalty::ListedResultText(-584));
}

TEST(DateTimeText, FourteenDigitsOfLocalTime)
{
    const time_t when = 1700000000;
    struct tm local = {};
    localtime_r(&when, &local);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_EQ(expected, LocalDateTime14(when));
    EXPECT_EQ(14u, LocalDateTime14Now().size());
}

}  // namespace
