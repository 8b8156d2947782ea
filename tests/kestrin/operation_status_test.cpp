// The stored statuses: the names the store keeps, both ways.
#include "operation_status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using loyalty::OperationStatus;

TEST(OperationStatus, StoredNamesBothWays)
{
    const std::pair<OperationStatus, const char*> rows[] = {
        {OperationStatus::Delayed, "Delayed"},   {OperationStatus::Authorized, "Authorized"},
        {OperationStatus::Complete, "Complete"}, {OperationStatus::NeedReverse, "NeedReverse"},
        {OperationStatus::Error, "Error"},       {OperationStatus::Cancelled, "Cancelled"},
        {OperationStatus::Unknown, "Unknown"},
    };
    for (const auto& [status, name] : rows) {
        EXPECT_STREQ(name, loyalty::StatusName(status));
        EXPECT_EQ(status, loyalty::StatusFromName(name)) << name;
    }
    // A name the list lacks, a different case or none reads as Unknown.
    for (const char* name : {"needreverse", "", "Sent"})
        EXPECT_EQ(OperationStatus::Unknown, loyalty::StatusFromName(name)) << name;
    EXPECT_EQ(OperationStatus::Unknown, loyalty::StatusFromName(nullptr));
}

}  // namespace
