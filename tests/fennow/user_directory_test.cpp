// The manager as the core starts it: on the directory of the user it runs as
// below the profile's "log" (root's, 0755), beside another user's and the
// files an earlier layout left in "log" itself.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive_check.h"
#include "fennow.h"
#include "support/AsNobody.h"
#include "support/FakeFactory.h"
#include "support/TempDir.h"
#include "wrapper.h"

typedef std::vector<std::pair<std::string, std::string>> Entries;
using fennow_test::ListDirectory;
using fennow_test::ReadZip;
using fennow_test::SetModifyTime;

namespace {

uid_t UserId(const std::string& name)
{
    const struct passwd* user = getpwnam(name.c_str());
    return user != nullptr ? user->pw_uid : 0;
}

// Each entry of directory with its inode and owner, and a file's size and
// modification time: what a run that touched nothing there leaves as it was.
std::map<std::string, std::string> Snapshot(const std::string& directory)
{
    std::map<std::string, std::string> entries;
    for (const std::string& name : ListDirectory(directory)) {
        struct stat info;
        if (lstat((directory + "/" + name).c_str(), &info) != 0) continue;
        entries[name] = std::to_string(info.st_ino) + " " + std::to_string(info.st_uid);
        if (!S_ISDIR(info.st_mode))
            entries[name] += " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtime);
    }
    return entries;
}

class UserLogDirectory : public ::testing::TestWithParam<bool>
{};

// The user's past day's logs in log/<user>/ go into that user's day archive
// there (<yymmdd>.zip, the directory being the user's alone; read back whole); root's "log" and the other user's directory are
// left as they were, their past day's logs unpacked.
TEST_P(UserLogDirectory, ItsPastDaysArePackedThereAndNothingElseIsTouched)
{
    const bool asNobody = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string user = asNobody ? "nobody" : "root";
    const std::string other = asNobody ? "root" : "nobody";
    test_support::CTempDir profile;
    ASSERT_EQ(0, chmod(profile.Path().c_str(), 0755));
    const std::string log = profile / "log";
    ASSERT_EQ(0, mkdir(log.c_str(), 0755));
    ASSERT_EQ(0, chmod(log.c_str(), 0755));
    for (const std::string& name : {user, other}) {
        ASSERT_EQ(0, mkdir((log + "/" + name).c_str(), 0700));
        ASSERT_EQ(0, chown((log + "/" + name).c_str(), UserId(name), static_cast<gid_t>(-1)));
    }
    const time_t now = time(nullptr);
    const time_t yesterday = fennow_test::LocalMidnight(now) - 12 * 3600;
    const std::string day = fennow_test::DayArchiveName(yesterday).substr(0, 6);
    const auto plant = [&](const std::string& path, const std::string& text, const std::string& owner) {
        std::ofstream(path) << text;
        ASSERT_EQ(0, chmod(path.c_str(), 0600));
        ASSERT_EQ(0, chown(path.c_str(), UserId(owner), static_cast<gid_t>(-1)));
        ASSERT_TRUE(SetModifyTime(path, yesterday));
    };
    const std::string own = log + "/" + user;
    plant(own + "/" + day + ".tessik." + user + ".log", "the user's tool", user);
    plant(own + "/" + day + ".linqor." + user + ".log", "the user's host", user);
    plant(log + "/" + other + "/" + day + ".tessik." + other + ".log", "the other's tool", other);
    // Left in "log" itself by an earlier layout, the user's own among them.
    plant(log + "/" + day + ".tessik." + user + ".log", "the user's, from before", user);
    plant(log + "/" + day + ".tessik." + other + ".log", "the other's, from before", other);
    const std::map<std::string, std::string> logBefore = Snapshot(log);
    const std::map<std::string, std::string> otherBefore = Snapshot(log + "/" + other);

    test_support::CFakeFactory* factory = new test_support::CFakeFactory();
    factory->Add(CFennow::TypeId, "Fennow", &ulmarsh::CreateObjectOf<CFennow>);
    ulmarsh::SI<IFennow> fennow;
    fennow.Attach(static_cast<IFennow*>(factory->CreateObject("Fennow", IFennow::IID, nullptr)));
    ASSERT_TRUE(fennow.Get());
    const auto run = [&] {
        if (fennow->AddDirectory((own + "/").c_str()) != 0) return 1;
        return static_cast<CFennow*>(fennow.Get())->ProcessLogFiles(ulmarsh::CDateTime(now, 0)) == 0 ? 0 : 2;
    };
    EXPECT_EQ(0, asNobody ? test_support::RunAsNobody(run) : run());
    fennow = ulmarsh::SI<IFennow>();
    factory->Release();

    // The user's own directory: the day's archive has the plain name.
    const std::string archive = fennow_test::DayArchiveName(yesterday);
    const fennow_test::CZipContent packed = ReadZip(own + "/" + archive);
    EXPECT_TRUE(packed.readable);
    Entries entries = packed.entries;
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ((Entries{{day + ".linqor." + user + ".log", "the user's host"},
                       {day + ".tessik." + user + ".log", "the user's tool"}}),
              entries);
    EXPECT_EQ(std::vector<std::string>{archive}, ListDirectory(own));
    struct stat info;
    ASSERT_EQ(0, lstat((own + "/" + archive).c_str(), &info));
    EXPECT_EQ(UserId(user), info.st_uid);
    EXPECT_EQ(logBefore, Snapshot(log));
    EXPECT_EQ(otherBefore, Snapshot(log + "/" + other));
}

INSTANTIATE_TEST_SUITE_P(Fennow, UserLogDirectory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AsNobody" : "AsRoot");
                         });

}  // namespace
