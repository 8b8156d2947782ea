// Day archives in a log directory several users share, as the programs'
// log is: each user's kit (root's here, nobody's in a child) packs its own
// day logs into an archive of its own, and passes the others' by.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "common/user_name.h"
#include "log_levels.h"
#include "packing_fixture.h"
#include "support/AsNobody.h"

using fennow_test::DayArchiveName;
using fennow_test::Entries;
using fennow_test::ListDirectory;
using fennow_test::Names;
using fennow_test::ReadZip;
using fennow_test::SetModifyTime;
using fennow_test::UserArchiveName;
using test_support::CanBecomeNobody;
using test_support::CTempDir;
using test_support::RunAsNobody;

namespace {

const time_t kDay = 86400;

class SharedLog : public fennow_test::Packing
{
protected:
    void SetUp() override
    {
        if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
        Packing::SetUp();
        ASSERT_EQ(0, chmod(logs.Path().c_str(), 01777));
    }

    static uid_t NobodyId() { return getpwnam("nobody")->pw_uid; }

    // Writes the file as nobody, last modified at modified.
    void NobodysFile(const std::string& name, const std::string& content, time_t modified)
    {
        const std::string path = logs / name;
        ASSERT_EQ(0, RunAsNobody([&] {
                      std::ofstream(path) << content;
                      return SetModifyTime(path, modified) ? 0 : 1;
                  }));
    }
    // A run of nobody's kit over the same directory, in a child of nobody's.
    int RunAsNobodyAt(time_t when)
    {
        return RunAsNobody([&] { return RunAt(when) == 0 ? 0 : 1; });
    }
    // An archive of yesterday holding "earlier.core.log", made by the kit in
    // a directory of its own and put at name here, owner's, with mode.
    void ArchiveMadeBefore(const std::string& name, uid_t owner, mode_t mode)
    {
        CTempDir scratch;
        ASSERT_EQ(0, fennow->RemoveDirectory(logs.Path().c_str()));
        ASSERT_EQ(0, fennow->AddDirectory(scratch.Path().c_str()));
        ASSERT_TRUE(SetModifyTime(scratch.Write("earlier.core.log", "earlier"), yesterday));
        ASSERT_EQ(0, RunAt(now));
        ASSERT_EQ(0, fennow->RemoveDirectory(scratch.Path().c_str()));
        ASSERT_EQ(0, fennow->AddDirectory(logs.Path().c_str()));
        ASSERT_EQ(0, rename((scratch / DayArchiveName(yesterday)).c_str(), (logs / name).c_str()));
        ASSERT_EQ(0, chown((logs / name).c_str(), owner, static_cast<gid_t>(-1)));
        ASSERT_EQ(0, chmod((logs / name).c_str(), mode));
    }
};

// Two users' kits pack the same day, in either order; a site's older archive
// of that day is still added to by the user whose it is.
enum class OlderArchive
{
    None,
    Roots,
    Nobodys
};

struct TwoKits
{
    const char* name;
    bool nobodyFirst;
    OlderArchive older;
};

void PrintTo(const TwoKits& row, std::ostream* out)
{
    *out << row.name;
}

class TwoUsersOneDay : public SharedLog, public ::testing::WithParamInterface<TwoKits>
{};

TEST_P(TwoUsersOneDay, EachUsersDayLogGoesToAnArchiveOfItsOwn)
{
    const TwoKits& row = GetParam();
    const std::string day = DayArchiveName(yesterday).substr(0, 6);
    const std::string rootsLog = day + ".kit_host.root.log";
    const std::string nobodysLog = day + ".kit_host.nobody.log";
    if (row.older == OlderArchive::Roots) ArchiveMadeBefore(DayArchiveName(yesterday), 0, 0644);
    if (row.older == OlderArchive::Nobodys) ArchiveMadeBefore(DayArchiveName(yesterday), NobodyId(), 0644);
    Log(rootsLog, "root's lines", yesterday);
    NobodysFile(nobodysLog, "nobody's lines", yesterday);

    for (const bool asNobody : {row.nobodyFirst, !row.nobodyFirst})
        EXPECT_EQ(0, asNobody ? RunAsNobodyAt(now) : RunAt(now)) << (asNobody ? "nobody" : "root");

    const Entries earlier{{"earlier.core.log", "earlier"}};
    Entries roots{{rootsLog, "root's lines"}};
    Entries nobodys{{nobodysLog, "nobody's lines"}};
    std::string rootsArchive = UserArchiveName(yesterday, "root");
    std::string nobodysArchive = UserArchiveName(yesterday, "nobody");
    if (row.older == OlderArchive::Roots) {
        rootsArchive = DayArchiveName(yesterday);
        roots.insert(roots.begin(), earlier.begin(), earlier.end());
    }
    if (row.older == OlderArchive::Nobodys) {
        nobodysArchive = DayArchiveName(yesterday);
        nobodys.insert(nobodys.begin(), earlier.begin(), earlier.end());
    }
    const fennow_test::CZipContent rootsZip = ReadZip(logs / rootsArchive);
    const fennow_test::CZipContent nobodysZip = ReadZip(logs / nobodysArchive);
    EXPECT_TRUE(rootsZip.readable);
    EXPECT_EQ(roots, rootsZip.entries);
    EXPECT_TRUE(nobodysZip.readable);
    EXPECT_EQ(nobodys, nobodysZip.entries);
    Names expected{rootsArchive, nobodysArchive};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ListDirectory(logs.Path()));
    struct stat info;
    ASSERT_EQ(0, lstat((logs / nobodysArchive).c_str(), &info));
    EXPECT_EQ(NobodyId(), info.st_uid);
}

INSTANTIATE_TEST_SUITE_P(Fennow, TwoUsersOneDay,
                         ::testing::Values(TwoKits{"RootFirst", false, OlderArchive::None},
                                           TwoKits{"NobodyFirst", true, OlderArchive::None},
                                           TwoKits{"RootsOlderArchive", false, OlderArchive::Roots},
                                           TwoKits{"NobodysOlderArchive", true, OlderArchive::Nobodys}),
                         [](const ::testing::TestParamInfo<TwoKits>& info) { return std::string(info.param.name); });

// Every pass over the shared directory meets the other user's logs and old
// archives again: one line a pass counts them, and none names them. Old
// archives of both names go, each by its own user's kit.
TEST_F(SharedLog, OtherUsersFilesGetOneLineAPass)
{
    const Names nobodys{"a.x.nobody.log", "b.x.nobody.log", "c.x.nobody.log", DayArchiveName(now - 101 * kDay),
                        UserArchiveName(now - 101 * kDay, "nobody")};
    for (const std::string& name : nobodys)
        NobodysFile(name, name, name.find(".zip") != std::string::npos ? now - 101 * kDay : yesterday);
    Log("a.x.root.log", "root's", yesterday);
    for (const std::string& name : {DayArchiveName(now - 100 * kDay), UserArchiveName(now - 100 * kDay, "root")})
        Log(name, "old", now - 100 * kDay);

    EXPECT_EQ(0, RunAt(now));
    EXPECT_EQ(0, RunAt(now));

    EXPECT_EQ(2, log.Count(logs.Path() + " пропущено файлов других пользователей: 5", ulmarsh::LOG_INF)) << log.All();
    EXPECT_EQ(0u, log.TextsAt(ulmarsh::LOG_WAR).size()) << log.All();
    // (The finder's debug lines list every entry it reads.)
    for (const std::string& name : nobodys) {
        for (const int level : {ulmarsh::LOG_INF, ulmarsh::LOG_WAR, ulmarsh::LOG_ERR})
            EXPECT_EQ(0, log.Count(name, level)) << name << " " << level;
    }
    Names left = nobodys;
    left.push_back(UserArchiveName(yesterday, "root"));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, ListDirectory(logs.Path()));

    EXPECT_EQ(0, RunAsNobodyAt(now));
    EXPECT_EQ((Names{UserArchiveName(yesterday, "nobody"), UserArchiveName(yesterday, "root")}),
              ListDirectory(logs.Path()));
}

// Which archive root's day log goes to, by the directory's mode and what
// stands at the day's plain archive name.
enum class AtPlainName
{
    Nothing,
    OwnArchive,
    ArchiveOthersMayWrite,
    Link
};

struct Directory
{
    const char* name;
    mode_t mode;
    AtPlainName plain;
    bool toUserName;  // else into the plain name
};

void PrintTo(const Directory& row, std::ostream* out)
{
    *out << row.name;
}

class DayArchiveByDirectory : public SharedLog, public ::testing::WithParamInterface<Directory>
{};

TEST_P(DayArchiveByDirectory, PacksIntoTheArchiveTheDirectoryCallsFor)
{
    const Directory& row = GetParam();
    ASSERT_EQ(0, chmod(logs.Path().c_str(), row.mode));
    const std::string plain = DayArchiveName(yesterday);
    CTempDir elsewhere;
    const std::string target = elsewhere.Write("target.zip", "precious");
    if (row.plain == AtPlainName::OwnArchive) ArchiveMadeBefore(plain, 0, 0644);
    if (row.plain == AtPlainName::ArchiveOthersMayWrite) ArchiveMadeBefore(plain, 0, 0666);
    if (row.plain == AtPlainName::Link) {
        ASSERT_EQ(0, symlink(target.c_str(), (logs / plain).c_str()));
    }
    Log("app.core.root.log", "root's lines", yesterday);

    EXPECT_EQ(0, RunAt(now));

    Entries added{{"app.core.root.log", "root's lines"}};
    const bool addedToOlder = row.plain == AtPlainName::OwnArchive && !row.toUserName;
    if (addedToOlder) added.insert(added.begin(), Entries::value_type("earlier.core.log", "earlier"));
    const std::string archive = row.toUserName ? UserArchiveName(yesterday, "root") : plain;
    const fennow_test::CZipContent packed = ReadZip(logs / archive);
    EXPECT_TRUE(packed.readable);
    EXPECT_EQ(added, packed.entries);
    Names expected{archive};
    if (row.plain != AtPlainName::Nothing && archive != plain) expected.push_back(plain);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ListDirectory(logs.Path()));
    // What stood at the plain name and was passed by is as it was.
    if (row.plain == AtPlainName::ArchiveOthersMayWrite) {
        EXPECT_EQ((Entries{{"earlier.core.log", "earlier"}}), ReadZip(logs / plain).entries);
    }
    EXPECT_EQ("precious", test_support::ReadFile(target));
    struct stat info;
    ASSERT_EQ(0, lstat((logs / archive).c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(
    Fennow, DayArchiveByDirectory,
    ::testing::Values(Directory{"OfItsUserAlone", 0700, AtPlainName::Nothing, false},
                      Directory{"ReadableByAll", 0755, AtPlainName::Nothing, false},
                      Directory{"WritableByItsGroup", 0775, AtPlainName::Nothing, true},
                      Directory{"WritableByAll", 0777, AtPlainName::Nothing, true},
                      Directory{"SharedAndSticky", 01777, AtPlainName::Nothing, true},
                      Directory{"SharedWithTheUsersOlderArchive", 01777, AtPlainName::OwnArchive, false},
                      Directory{"SharedWithAnArchiveOthersMayWrite", 01777, AtPlainName::ArchiveOthersMayWrite, true},
                      Directory{"OwnWithAnArchiveOthersMayWrite", 0700, AtPlainName::ArchiveOthersMayWrite, true},
                      Directory{"OwnWithALinkAtThePlainName", 0700, AtPlainName::Link, true}),
    [](const ::testing::TestParamInfo<Directory>& info) { return std::string(info.param.name); });

// Another user's entry at the name of the user's own day archive, in the
// shared directory, or at every name the packer once took for its copies
// ("<archive>.<pid>-<n>.tmp"), stops no day's packing: the entry is left
// whole, and the day's logs go to one archive beside it, the same one at
// every pass, with a line naming what stood in the way.
struct InTheWay
{
    const char* name;
    // Makes, as nobody, what stands in the way of archive (a name in
    // directory); elsewhere is nobody's to point at.
    std::function<int(const std::string& directory, const std::string& archive, const std::string& elsewhere)> plant;
    bool beside;  // the archive goes beside its name
};

void PrintTo(const InTheWay& row, std::ostream* out)
{
    *out << row.name;
}

class ArchiveNameTaken : public SharedLog, public ::testing::WithParamInterface<InTheWay>
{};

TEST_P(ArchiveNameTaken, StopsNoDaysPacking)
{
    const InTheWay& row = GetParam();
    const std::string archive = UserArchiveName(yesterday, "root");
    CTempDir elsewhere;
    ASSERT_EQ(0, chmod(elsewhere.Path().c_str(), 0777));
    const std::string directory = logs.Path();
    const std::string other = elsewhere.Path();
    ASSERT_EQ(0, RunAsNobody([&] { return row.plant(directory, archive, other); }));
    struct stat planted = {};
    const bool atName = lstat((logs / archive).c_str(), &planted) == 0;
    const Names before = ListDirectory(logs.Path());

    Log("app.core.root.log", "root's lines", yesterday);
    EXPECT_EQ(0, RunAt(now));
    Log("later.core.root.log", "more lines", yesterday);
    EXPECT_EQ(0, RunAt(now));

    Names added;
    for (const std::string& name : ListDirectory(logs.Path()))
        if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
    ASSERT_EQ(1u, added.size()) << ::testing::PrintToString(added) << log.All();
    const std::string stem = archive.substr(0, archive.size() - 4);
    if (row.beside) {
        EXPECT_EQ(0u, added[0].find(stem + "~")) << added[0];
        EXPECT_EQ(stem.size() + 13, added[0].size()) << added[0];
        EXPECT_EQ(2, log.Count("Архив журналов " + (logs / archive) + " (владелец nobody", ulmarsh::LOG_WAR))
            << log.All();
        EXPECT_EQ(2, log.Count("архив этого дня: " + (logs / added[0]), ulmarsh::LOG_WAR)) << log.All();
    } else {
        EXPECT_EQ(archive, added[0]);
    }
    const fennow_test::CZipContent packed = ReadZip(logs / added[0]);
    EXPECT_TRUE(packed.readable);
    EXPECT_EQ((Entries{{"app.core.root.log", "root's lines"}, {"later.core.root.log", "more lines"}}), packed.entries);
    // What stood there is as it was.
    if (atName) {
        struct stat after;
        ASSERT_EQ(0, lstat((logs / archive).c_str(), &after));
        EXPECT_EQ(planted.st_ino, after.st_ino);
        EXPECT_EQ(planted.st_uid, after.st_uid);
        EXPECT_EQ(planted.st_size, after.st_size);
    }
    EXPECT_EQ(0, log.Count("Не удалось открыть файл архива")) << log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Fennow, ArchiveNameTaken,
    ::testing::Values(
        InTheWay{"LinkOfAnotherUsers",
                 [](const std::string& directory, const std::string& archive, const std::string& elsewhere) {
                     return symlink((elsewhere + "/target.zip").c_str(), (directory + "/" + archive).c_str()) == 0 ? 0
                                                                                                                   : 1;
                 },
                 true},
        InTheWay{"FileOfAnotherUsers",
                 [](const std::string& directory, const std::string& archive, const std::string&) {
                     std::ofstream(directory + "/" + archive) << "planted";
                     return access((directory + "/" + archive).c_str(), F_OK);
                 },
                 true},
        InTheWay{"DirectoryOfAnotherUsers",
                 [](const std::string& directory, const std::string& archive, const std::string&) {
                     return mkdir((directory + "/" + archive).c_str(), 0755);
                 },
                 true},
        // The names the packer took for its copies, made first, each a link.
        InTheWay{"EveryNameOfTheOldCopies",
                 [](const std::string& directory, const std::string& archive, const std::string& elsewhere) {
                     const pid_t packer = getppid();
                     for (int n = 0; n < 100; ++n) {
                         const std::string name =
                             archive + "." + std::to_string(packer) + "-" + std::to_string(n) + ".tmp";
                         if (symlink((elsewhere + "/copy").c_str(), (directory + "/" + name).c_str()) != 0) return 1;
                     }
                     return 0;
                 },
                 false}),
    [](const ::testing::TestParamInfo<InTheWay>& info) { return std::string(info.param.name); });

}  // namespace
