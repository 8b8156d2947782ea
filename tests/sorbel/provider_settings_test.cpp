// The provider's settings: where the database is opened and how, how long a
// busy database is waited for, and what the trace logs.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "SorbelTest.h"
#include "common/user_name.h"
#include "support/AsNobody.h"
#include "support/DatedFiles.h"
#include "support/FaultVfs.h"
#include "support/TempDir.h"
#include "support/LogCapture.h"
#include "support/NestedDirectories.h"
#include "support/TestSecrets.h"

namespace sorbel_test {
namespace {

using test_support::CLogCapture;

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class ProviderSettings : public SorbelTest
{
protected:
    // Makes the store as nobody, who then owns it and its WAL: 0 when made.
    int MakeStoreAsNobody()
    {
        return test_support::RunAsNobody([this] {
            Provider provider = Open();
            return provider.Get() != nullptr && provider->Execute("CREATE TABLE t(a)") == 0 ? 0 : 1;
        });
    }
};

TEST_F(ProviderSettings, NewDatabaseAndItsWalFilesAreOwnerOnly)
{
    // A umask as open as can be: the modes must not come from it.
    const mode_t old = umask(0);
    Provider provider = Open();
    umask(old);
    ASSERT_TRUE(provider.Get());
    Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(0600u, ModeOf(DbPath() + suffix));
    }
}

TEST_F(ProviderSettings, JournalIsWalWithFullSyncAndNoRecursiveTriggers)
{
    Provider provider = Open();
    ASSERT_TRUE(provider.Get());
    EXPECT_EQ(2, QueryInt(provider, "PRAGMA synchronous"));
    EXPECT_EQ(0, QueryInt(provider, "PRAGMA recursive_triggers"));
    EXPECT_EQ("wal", Cli(DbPath(), "PRAGMA journal_mode"));
}

TEST_F(ProviderSettings, ExistingDatabaseKeepsItsRows)
{
    {
        Provider provider = Open();
        Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES (7);");
    }
    Provider again = Open("QuietDb");
    ASSERT_TRUE(again.Get());
    EXPECT_EQ(7, QueryInt(again, "SELECT a FROM t"));
}

// A database that cannot be opened safely fails the object's creation.
struct Refusal
{
    const char* name;
    const char* object;
    std::function<void(const SorbelTest&, const std::string& base)> plant;
    std::string logged;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class ProviderRefusals : public SorbelTest, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(ProviderRefusals, CreationFailsAndNothingIsMade)
{
    const Refusal& refusal = GetParam();
    if (refusal.plant) refusal.plant(*this, Base());
    const std::string before = EntriesOf(Base());
    CLogCapture log;
    Provider provider = Open(refusal.object);
    EXPECT_FALSE(provider.Get());
    // The provider's own line, and the factory's with the provider's text.
    EXPECT_EQ(2, log.Count(refusal.logged, 40000)) << log.All();
    // A link's target is never created, no directory is made, and what lies
    // in the directory is left as it was.
    EXPECT_FALSE(Exists(Base() + "/target.db3"));
    EXPECT_FALSE(Exists(m_host->Profile() / "nowhere"));
    EXPECT_EQ(before, EntriesOf(Base()));
}

// A file planted with the given mode.
void PlantFile(const std::string& path, mode_t mode)
{
    ASSERT_EQ(0, close(creat(path.c_str(), mode)));
    ASSERT_EQ(0, chmod(path.c_str(), mode));
}

INSTANTIATE_TEST_SUITE_P(
    Sorbel, ProviderRefusals,
    ::testing::Values(Refusal{"DanglingLink", "LinkDb",
                              [](const SorbelTest&, const std::string& base) {
                                  ASSERT_EQ(0, symlink((base + "/target.db3").c_str(), (base + "/link.db3").c_str()));
                              },
                              "link.db3"},
                      Refusal{"LinkToADatabase", "LinkDb",
                              [](const SorbelTest&, const std::string& base) {
                                  ASSERT_EQ(0, symlink((base + "/qor.db3").c_str(), (base + "/link.db3").c_str()));
                                  EXPECT_EQ("", Cli(base + "/qor.db3", "CREATE TABLE t(a)"));
                              },
                              "link.db3"},
                      Refusal{"DatabaseWritableByOthers", "QorDb",
                              [](const SorbelTest&, const std::string& base) { PlantFile(base + "/qor.db3", 0666); },
                              "qor.db3 не открыт: доступен на запись группе или остальным (владелец " +
                                  UserName(geteuid()) + ", права 0666)"},
                      Refusal{"MissingDirectory", "NoDirDb", nullptr, "nowhere"},
                      Refusal{"NoPath", "NoPathDb", nullptr, "dbpath"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A database the kit made opens at every later start, its companions too.
// A database whose files are dated past 2038, as a machine's are in 2040,
// opens, keeps its rows and takes more: SQLite stats them with 64-bit times
// also on 32-bit x86.
TEST_F(ProviderSettings, DatabaseDated2040OpensAndKeepsItsRows)
{
    {
        Provider provider = Open();
        Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES (7);");
    }
    const test_support::CDatedFiles in2040(Base(), 2222164800);  // 2040-06-01 12:00 UTC
    ASSERT_TRUE(in2040.Dated());
    Provider again = Open("QuietDb");
    ASSERT_TRUE(again.Get());
    EXPECT_EQ(7, QueryInt(again, "SELECT a FROM t"));
    Exec(again, "INSERT INTO t VALUES (8);");
    EXPECT_EQ(2, QueryInt(again, "SELECT count(*) FROM t"));
}

TEST_F(ProviderSettings, OwnDatabaseOpensAgainWithItsWal)
{
    Provider writer = Open();
    ASSERT_TRUE(writer.Get());
    Exec(writer, "CREATE TABLE t(a); INSERT INTO t VALUES (5);");
    for (int start = 0; start < 2; ++start) {
        Provider again = Open("QuietDb");
        ASSERT_TRUE(again.Get()) << start;
        EXPECT_EQ(5, QueryInt(again, "SELECT a FROM t"));
    }
}

// Another user's database is refused, though it could be read.
TEST_F(ProviderSettings, AnotherUsersDatabaseIsRefused)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    {
        Provider provider = Open();
        ASSERT_TRUE(provider.Get());
        Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    }
    ASSERT_EQ(0, chmod(DbPath().c_str(), 0644));
    ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0711));
    const std::string before = EntriesOf(Base());
    const int refused = test_support::RunAsNobody([this] {
        CLogCapture log;
        Provider provider = Open();
        const std::string line = "qor.db3 не открыт: принадлежит другому пользователю (владелец root, права 0644)";
        return provider.Get() == nullptr && log.Count(line, 40000) == 2 ? 0 : 1;
    });
    EXPECT_EQ(0, refused);
    EXPECT_EQ(before, EntriesOf(Base()));
}

// "(владелец nobody, права 0600)": the owner and mode of the file at path, as
// the kit's lines give them.
std::string OwnerAndModeOf(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "(none)";
    char mode[16];
    std::snprintf(mode, sizeof mode, "0%o", st.st_mode & 07777);
    return "(владелец " + UserName(st.st_uid) + ", права " + mode + ")";
}

// The directory path lies in.
std::string DirectoryOfFile(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// mode in octal digits.
std::string ModeText(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode));
    return text;
}

// An empty file of the calling user's with mode: 0 when made.
int PlantEmptyFile(const std::string& path, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    return fd >= 0 && fchmod(fd, mode) == 0 && close(fd) == 0 ? 0 : 1;
}

// Starts from a database of root's with one row (5), closed, so that SQLite
// has removed its -wal and -shm; the profile is open to others' walk.
class ClosedDatabase : public SorbelTest
{
protected:
    void SetUp() override
    {
        SorbelTest::SetUp();
        if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
        {
            Provider provider = Open();
            ASSERT_TRUE(provider.Get());
            Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES (5);");
        }
        ASSERT_FALSE(Exists(DbPath() + "-wal"));
        ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0711));
    }
};

// Another user's database, put in the shared "base" directory before the
// first start, is refused by root as well, and left as it was.
TEST_F(ProviderSettings, DatabaseAnotherUserPlantedIsRefusedByRoot)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0711));
    const std::string path = DbPath();
    ASSERT_EQ(0, test_support::RunAsNobody([&path] { return PlantEmptyFile(path, 0600); }));
    const std::string before = EntriesOf(Base());
    CLogCapture log;
    EXPECT_FALSE(Open().Get());
    EXPECT_EQ(2, log.Count("qor.db3 не открыт: принадлежит другому пользователю (владелец nobody, права 0600)", 40000))
        << log.All();
    EXPECT_EQ(before, EntriesOf(Base()));
}

// What another user puts at the name of the database's -wal, -shm or
// journal after a start (whose close removed the -wal and -shm), or
// anything but a regular file there, may hold rows that are not the
// store's: played in, they would replace its rows. The store never reads
// it, nor asks for it to be handed over: it is renamed aside whole, with a
// line that names it and where it went, for root to look at (no command),
// and the store opens with its own rows.
struct Companion
{
    const char* name;
    const char* suffix;
    std::function<int(const std::string& path, const std::string& database)> plant;  // 0 when made
    bool byRoot;  // planted by the kit's own user (root), not by nobody
};

void PrintTo(const Companion& companion, std::ostream* out)
{
    *out << companion.name;
}

class NotOursCompanions : public ClosedDatabase, public ::testing::WithParamInterface<Companion>
{};

// The name in directory of the entry whose inode is inode; empty when none.
std::string NameOfInode(const std::string& directory, ino_t inode)
{
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) == 0 && info.st_ino == inode) return entry.path().filename().string();
    }
    return "";
}

TEST_P(NotOursCompanions, AreSetAsideWholeAndTheStoreOpens)
{
    const Companion& companion = GetParam();
    const std::string path = DbPath() + companion.suffix;
    const std::string database = DbPath();
    const auto plant = [&] { return companion.plant(path, database); };
    ASSERT_EQ(0, companion.byRoot ? plant() : test_support::RunAsNobody(plant));
    struct stat planted;
    ASSERT_EQ(0, lstat(path.c_str(), &planted));
    const std::string ownerAndMode = OwnerAndModeOf(path);

    std::string aside;
    {
        CLogCapture log;
        Provider provider = Open();
        ASSERT_TRUE(provider.Get()) << log.All();
        EXPECT_EQ(5, QueryInt(provider, "SELECT a FROM t"));
        aside = NameOfInode(Base(), planted.st_ino);
        ASSERT_EQ(0u, aside.find(".qor-removed-")) << aside;
        EXPECT_EQ(1, log.Count("Файл рядом с базой данных " + path + " " + ownerAndMode +
                                   " не записан ядром: он не воспроизводится в базу данных и отложен целиком в " +
                                   Base() + "/" + aside,
                               30000))
            << log.All();
        EXPECT_EQ(0, log.Count("выполните")) << log.All();
    }
    // Kept whole, there, by the next start too.
    Provider again = Open();
    ASSERT_TRUE(again.Get());
    struct stat kept;
    ASSERT_EQ(0, lstat((Base() + "/" + aside).c_str(), &kept));
    EXPECT_EQ(planted.st_ino, kept.st_ino);
    EXPECT_EQ(planted.st_uid, kept.st_uid);
    EXPECT_EQ(planted.st_mode, kept.st_mode);
    EXPECT_EQ(planted.st_size, kept.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Sorbel, NotOursCompanions,
    ::testing::Values(
        Companion{"EmptyWal", "-wal",
                  [](const std::string& path, const std::string&) { return PlantEmptyFile(path, 0600); }, false},
        Companion{"EmptyShm", "-shm",
                  [](const std::string& path, const std::string&) { return PlantEmptyFile(path, 0644); }, false},
        Companion{"JournalOpenToAll", "-journal",
                  [](const std::string& path, const std::string&) { return PlantEmptyFile(path, 0666); }, false},
        // Never followed: the database it leads to keeps its rows.
        Companion{"LinkToTheDatabaseAsJournal", "-journal",
                  [](const std::string& path, const std::string& database) {
                      return symlink(database.c_str(), path.c_str()) == 0 ? 0 : 1;
                  },
                  false},
        Companion{"FifoAsWal", "-wal",
                  [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0 ? 0 : 1; },
                  false},
        // Kept with what it holds; the link inside, to the database's own
        // directory, never followed.
        Companion{"DirectoryAsWal", "-wal",
                  [](const std::string& path, const std::string& database) {
                      const std::string inner = path + "/inner";
                      const bool made = mkdir(path.c_str(), 0755) == 0 && chmod(path.c_str(), 0755) == 0 &&
                                        mkdir(inner.c_str(), 0700) == 0 && PlantEmptyFile(inner + "/file", 0600) == 0 &&
                                        PlantEmptyFile(path + "/file", 0666) == 0 &&
                                        symlink(DirectoryOfFile(database).c_str(), (inner + "/base").c_str()) == 0;
                      return made ? 0 : 1;
                  },
                  false},
        Companion{"EmptyDirectoryAsShm", "-shm",
                  [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700) == 0 ? 0 : 1; },
                  false},
        // Deeper than any tree the kit makes.
        Companion{"SeventyLevelsAsJournal", "-journal",
                  [](const std::string& path, const std::string&) {
                      return test_support::PlantNestedDirectories(path, 70, geteuid()) ? 0 : 1;
                  },
                  false},
        // The kit's own user's, but no file SQLite keeps.
        Companion{"OwnLinkAsShm", "-shm",
                  [](const std::string& path, const std::string& database) {
                      return symlink((DirectoryOfFile(database) + "/target.db3").c_str(), path.c_str()) == 0 ? 0 : 1;
                  },
                  true},
        Companion{"OwnFifoAsJournal", "-journal",
                  [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0 ? 0 : 1; },
                  true}),
    [](const ::testing::TestParamInfo<Companion>& info) { return std::string(info.param.name); });

// What an earlier start set aside at a companion's name, taken over and not
// removed in its time, is removed at the next start.
TEST_F(ClosedDatabase, WhatAStartLeftAsideIsRemovedAtTheNext)
{
    const std::string journal = DbPath() + "-journal";
    ASSERT_TRUE(test_support::PlantNestedDirectories(journal, 70, getpwnam("nobody")->pw_uid));
    ASSERT_TRUE(test_support::LeaveAsideTakenOver(journal));
    ASSERT_NE(std::string::npos, EntriesOf(Base()).find(".qor-removed-"));

    Provider provider = Open();
    ASSERT_TRUE(provider.Get());
    EXPECT_EQ(5, QueryInt(provider, "SELECT a FROM t"));
    EXPECT_EQ(std::string::npos, EntriesOf(Base()).find(".qor-removed-")) << EntriesOf(Base());
}

// A file of the kit's own user at a companion's name that the store would
// not take (open to others' writing, or linked elsewhere too) may hold its
// own rows: it is left whole and the store refused, with a line saying why
// and the repair. A file it is linked to keeps its name and content.
struct OwnStray
{
    const char* name;
    const char* suffix;
    mode_t mode;
    bool linked;          // a link to the file "other" beside the database
    const char* problem;  // in the line, before the owner and mode
};

void PrintTo(const OwnStray& stray, std::ostream* out)
{
    *out << stray.name;
}

class OwnStrayCompanions : public SorbelTest, public ::testing::WithParamInterface<OwnStray>
{};

TEST_P(OwnStrayCompanions, AreRefusedAndKeptWhole)
{
    const OwnStray& stray = GetParam();
    {
        Provider provider = Open();
        ASSERT_TRUE(provider.Get());
        Exec(provider, "CREATE TABLE t(a); INSERT INTO t VALUES (5);");
    }
    const std::string path = DbPath() + stray.suffix;
    const std::string other = Base() + "/other";
    if (stray.linked) {
        ASSERT_EQ(0, close(open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL, stray.mode)));
        ASSERT_EQ(0, chmod(other.c_str(), stray.mode));
        ASSERT_EQ(0, link(other.c_str(), path.c_str()));
        std::ofstream(other) << "other text";
    } else {
        PlantFile(path, stray.mode);
    }
    struct stat planted;
    ASSERT_EQ(0, lstat(path.c_str(), &planted));
    const std::string line = "файл базы данных " + path + " не открыт: " + stray.problem + " (владелец " +
                             UserName(geteuid()) + ", права 0" + ModeText(stray.mode) +
                             (stray.linked ? ", жёстких ссылок: 2" : "") + "); " + Repair();

    CLogCapture log;
    EXPECT_FALSE(Open().Get());
    EXPECT_LE(1, log.Count(line, 40000)) << log.All();
    struct stat after;
    ASSERT_EQ(0, lstat(path.c_str(), &after));
    EXPECT_EQ(planted.st_ino, after.st_ino);
    EXPECT_EQ(planted.st_nlink, after.st_nlink);
    if (stray.linked) {
        EXPECT_EQ("other text", test_support::ReadFile(other));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sorbel, OwnStrayCompanions,
    ::testing::Values(OwnStray{"WalWritableByTheGroup", "-wal", 0620, false, "доступен на запись группе или остальным"},
                      OwnStray{"HardLinkOfAnOwnFileAsWal", "-wal", 0600, true, "у файла несколько жёстких ссылок"},
                      // The kit's lock file of an earlier kit, open to all, linked
                      // at the journal's name by another user.
                      OwnStray{"FileOpenToAllLinkedAsJournal", "-journal", 0666, true,
                               "у файла несколько жёстких ссылок"}),
    [](const ::testing::TestParamInfo<OwnStray>& info) { return std::string(info.param.name); });

// The kit run by another user sets root's directory at a companion's name
// in its own directory aside whole, and removes nothing of it.
TEST_F(ProviderSettings, RootsDirectoryIsSetAsideWhenNotRoot)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0711));
    ASSERT_EQ(0, chmod(Base().c_str(), 0700));
    ASSERT_EQ(0, chown(Base().c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, MakeStoreAsNobody());
    const std::string wal = DbPath() + "-wal";
    ASSERT_EQ(0, mkdir(wal.c_str(), 0755));
    ASSERT_EQ(0, chmod(wal.c_str(), 0755));
    ASSERT_EQ(0, PlantEmptyFile(wal + "/inside", 0600));
    struct stat planted;
    ASSERT_EQ(0, lstat(wal.c_str(), &planted));
    EXPECT_EQ(
        0, test_support::RunAsNobody([&] {
            CLogCapture log;
            Provider provider = Open();
            const std::string line = wal + " (владелец root, права 0755) не записан ядром";
            return provider.Get() != nullptr && log.Count(line, 30000) == 1 && log.Count("удалён", 30000) == 0 ? 0 : 1;
        }));
    const std::string aside = NameOfInode(Base(), planted.st_ino);
    EXPECT_EQ(0u, aside.find(".qor-removed-")) << aside;
    EXPECT_TRUE(Exists(Base() + "/" + aside + "/inside"));
}

// In a directory that is not its own (root's, when another user runs the
// kit) the store removes nothing: root's file at a companion's name is set
// aside whole there, where the directory lets it, and the store opens.
TEST_F(ProviderSettings, CompanionInADirectoryNotItsOwnIsSetAsideWhole)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0711));
    ASSERT_EQ(0, MakeStoreAsNobody());
    const std::string wal = DbPath() + "-wal";
    PlantFile(wal, 0600);
    struct stat planted;
    ASSERT_EQ(0, lstat(wal.c_str(), &planted));
    const int opened = test_support::RunAsNobody([&] {
        CLogCapture log;
        Provider provider = Open();
        const std::string line = wal + " (владелец root, права 0600) не записан ядром";
        return provider.Get() != nullptr && log.Count(line, 30000) == 1 && log.Count("удалён", 30000) == 0 ? 0 : 1;
    });
    EXPECT_EQ(0, opened);
    EXPECT_EQ(0u, NameOfInode(Base(), planted.st_ino).find(".qor-removed-"));
}

// Where it cannot be set aside (root's file in root's sticky directory,
// when another user runs the kit), the store is refused: the line names
// the file and the repair, never a command that hands it to the kit.
TEST_F(ProviderSettings, CompanionThatCannotBeSetAsideIsRefusedAndKept)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0711));
    ASSERT_EQ(0, chmod(Base().c_str(), 01777));
    ASSERT_EQ(0, MakeStoreAsNobody());
    const std::string wal = DbPath() + "-wal";
    PlantFile(wal, 0600);
    struct stat planted;
    ASSERT_EQ(0, lstat(wal.c_str(), &planted));
    const std::string before = EntriesOf(Base());
    const int refused = test_support::RunAsNobody([&] {
        CLogCapture log;
        Provider provider = Open();
        const std::string line =
            "qor.db3-wal не открыт: принадлежит другому пользователю (владелец root, права "
            "0600), а отложить его не удалось (";
        const std::string advice = "); " + Repair();
        return provider.Get() == nullptr && log.Count(line, 40000) == 2 && log.Count(advice, 40000) == 2 &&
                       log.Count("chown", 40000) == 0
                   ? 0
                   : 1;
    });
    EXPECT_EQ(0, refused);
    EXPECT_EQ(before, EntriesOf(Base()));
}

// Leaves beside file (a database of one table, "planted_by_nobody") a hot
// journal: its transaction never ends, and without sync the journal's header
// is complete from the start. 0 when both are made.
int MakeHotJournal(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    const char* script =
        "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;"
        "CREATE TABLE planted_by_nobody(a); INSERT INTO planted_by_nobody VALUES (1);"
        "BEGIN; CREATE TABLE more(b); DELETE FROM planted_by_nobody;";
    if (sqlite3_exec(db, script, nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
    _exit(0);
}

// A file another user puts beside the database at a moment of a start after
// the provider's own checks (as SQLite opens the database, or its WAL).
struct Planting
{
    const char* name;
    const char* suffix;  // of the file planted: "-journal" is a hot journal
    const char* moment;  // the suffix of the file whose opening it is put in place at
    bool opened;         // whether SQLite comes to open it in that start
};

void PrintTo(const Planting& planting, std::ostream* out)
{
    *out << planting.name;
}

class PlantedDuringAStart : public ClosedDatabase, public ::testing::WithParamInterface<Planting>
{};

// The file is refused when SQLite comes to open it, and never read: a hot
// journal, played back, would have made the database the other user's (in
// WAL mode SQLite leaves a journal alone). The next start sets it aside
// whole before SQLite opens anything: the database keeps its rows.
TEST_P(PlantedDuringAStart, IsRefusedThenSetAsideWhole)
{
    const Planting& planting = GetParam();
    const std::string planted = Base() + "/planted.db3";
    ASSERT_EQ(0, test_support::RunAsNobody([&planted] { return MakeHotJournal(planted); }));
    const std::string from = planted + (std::string(planting.suffix) == "-journal" ? "-journal" : "");
    const std::string to = DbPath() + planting.suffix;
    struct stat before;
    ASSERT_EQ(0, lstat(from.c_str(), &before));
    const std::string ownerAndMode = OwnerAndModeOf(from);

    test_support::CFaultVfs vfs;
    vfs.OnOpen([&](const std::string& name) {
        if (name == DbPath() + planting.moment) rename(from.c_str(), to.c_str());
    });
    CLogCapture log;
    {
        Provider provider = Open();
        EXPECT_EQ(!planting.opened, provider.Get() != nullptr);
        if (provider.Get()) {
            EXPECT_EQ(5, QueryInt(provider, "SELECT a FROM t"));
        }
    }
    EXPECT_EQ(planting.opened ? 2 : 0, log.Count("qor.db3" + std::string(planting.suffix) +
                                                     " не открыт: принадлежит другому пользователю " + ownerAndMode,
                                                 40000))
        << log.All();
    struct stat after;
    ASSERT_EQ(0, lstat(to.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_size, after.st_size);

    // The next start sets it aside whole and opens the store's own rows.
    log.Clear();
    Provider next = Open();
    ASSERT_TRUE(next.Get()) << log.All();
    EXPECT_EQ(5, QueryInt(next, "SELECT a FROM t"));
    EXPECT_EQ(0u, NameOfInode(Base(), before.st_ino).find(".qor-removed-"));
    EXPECT_EQ(0, log.Count("chown")) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Sorbel, PlantedDuringAStart,
                         ::testing::Values(Planting{"JournalAsTheDatabaseOpens", "-journal", "", true},
                                           Planting{"JournalAsTheWalOpens", "-journal", "-wal", false},
                                           Planting{"ShmAsTheWalOpens", "-shm", "-wal", true}),
                         [](const ::testing::TestParamInfo<Planting>& info) { return std::string(info.param.name); });

TEST_F(ProviderSettings, BusyDatabaseIsWaitedForUpToTheTimeout)
{
    Provider holder = Open("QuietDb");
    Provider impatient = Open("ImpatientDb");
    ASSERT_TRUE(holder.Get() && impatient.Get());
    Exec(holder, "CREATE TABLE t(a)");
    ASSERT_EQ(0, holder->BeginTransaction());
    const int busy = impatient->BeginTransaction();
    EXPECT_EQ(-5, busy);
    EXPECT_EQ("database is locked", ErrorText(impatient.Get(), busy));
    ASSERT_EQ(0, holder->Commit());
    EXPECT_EQ(0, impatient->BeginTransaction());
    EXPECT_EQ(0, impatient->Rollback());
}

TEST_F(ProviderSettings, TraceLogsStatementTextsButNeverValues)
{
    const char* const card = test_support::kProviderCardNumber;
    for (const char* object : {"QorDb", "QuietDb"}) {
        SCOPED_TRACE(object);
        CLogCapture log;
        Provider provider = Open(object);
        ASSERT_TRUE(provider.Get());
        Exec(provider, "CREATE TABLE IF NOT EXISTS cards(number)");
        Statement insert = Prepare<sqlite_objects::IStatement>(provider, "INSERT INTO cards (number) VALUES (?001)");
        ASSERT_EQ(0, insert->BindText(1, card));
        ASSERT_EQ(101, insert->Step());
        const bool traced = std::string(object) == "QorDb";
        EXPECT_EQ(traced ? 1 : 0, log.Count("SQL: INSERT INTO cards (number) VALUES (?001)", 10000)) << log.All();
        EXPECT_EQ(traced ? 1 : 0, log.Count("SQL: CREATE TABLE IF NOT EXISTS cards(number)", 10000));
        EXPECT_EQ(0, log.Count(card)) << log.All();
    }
}

}  // namespace
}  // namespace sorbel_test
