// The archive manager made by a test factory, driven directly as if its
// clock showed a chosen time, over one temporary log directory.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "archive_check.h"
#include "fennow.h"
#include "support/FakeFactory.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wrapper.h"

namespace fennow_test {

typedef std::vector<std::pair<std::string, std::string>> Entries;
typedef std::vector<std::string> Names;

class Packing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory->Add(CFennow::TypeId, "Fennow", &ulmarsh::CreateObjectOf<CFennow>);
        fennow.Attach(static_cast<IFennow*>(factory->CreateObject("Fennow", IFennow::IID, nullptr)));
        ASSERT_TRUE(fennow.Get());
        ASSERT_EQ(0, fennow->AddDirectory(logs.Path().c_str()));
    }
    void TearDown() override
    {
        fennow = ulmarsh::SI<IFennow>();
        factory->Release();
    }

    // A run of the manager as if the clock showed when.
    int RunAt(time_t when) { return static_cast<CFennow*>(fennow.Get())->ProcessLogFiles(ulmarsh::CDateTime(when, 0)); }
    std::string Log(const std::string& name, const std::string& content, time_t modified)
    {
        const std::string path = logs.Write(name, content);
        EXPECT_TRUE(SetModifyTime(path, modified));
        return path;
    }
    CZipContent Archive(time_t day) const { return ReadZip(logs / DayArchiveName(day)); }
    // "exact.zip", exactly the default lifetime (90 days) old at when, which
    // a run at when keeps, and "over.zip", a second older, which it deletes.
    void ArchivesAtTheirLifetime(time_t when)
    {
        const time_t lifetime = 90 * 86400;
        EXPECT_TRUE(SetModifyTime(logs.Write("over.zip", "older"), when - lifetime - 1));
        EXPECT_TRUE(SetModifyTime(logs.Write("exact.zip", "its lifetime"), when - lifetime));
    }

    test_support::CLogCapture log;
    test_support::CTempDir logs;
    test_support::CFakeFactory* factory = new test_support::CFakeFactory();
    ulmarsh::SI<IFennow> fennow;
    const time_t now = time(nullptr);
    const time_t midnight = LocalMidnight(now);
    const time_t yesterday = midnight - 12 * 3600;
    const time_t dayBefore = midnight - 36 * 3600;
};

}  // namespace fennow_test
