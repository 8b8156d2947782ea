// The one door to entries at the kit's names: what it opens, makes,
// renames and removes, judged by what it holds rather than by a name looked
// at before.
#include "common/kit_entry.h"

#include "common/kit_entry_table.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/AsNobody.h"
#include "support/NestedDirectories.h"
#include "support/TempDir.h"

namespace {

using test_support::CTempDir;
using test_support::NobodyId;

// A temporary directory held open, as the kit holds the directories it
// walked to.
class KitEntryTest : public ::testing::Test
{
protected:
    KitEntryTest() : m_fd(open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~KitEntryTest() override { close(m_fd); }

    bool Lstat(const std::string& name, struct stat* st) const { return lstat((m_dir / name).c_str(), st) == 0; }

    CTempDir m_dir;
    const int m_fd;
};

TEST_F(KitEntryTest, ANewNameIsMadeExclusivelyWithExactlyItsMode)
{
    const mode_t umaskWas = umask(0077);
    KitEntry entry;
    std::string problem;
    ASSERT_TRUE(OpenKitEntry(m_fd, "new.log", EntryName::LogFile, O_WRONLY | O_APPEND, 0640, &entry, &problem))
        << problem;
    umask(umaskWas);
    EXPECT_TRUE(entry.made);
    ASSERT_LE(0, entry.fd);
    EXPECT_EQ(0640u, entry.st.st_mode & 07777);
    struct stat named;
    ASSERT_TRUE(Lstat("new.log", &named));
    EXPECT_EQ(0640u, named.st_mode & 07777);
    // A second opening takes what stands, as the table says.
    KitEntry again;
    ASSERT_TRUE(OpenKitEntry(m_fd, "new.log", EntryName::LogFile, O_WRONLY | O_APPEND, 0600, &again, &problem));
    EXPECT_FALSE(again.made);
    EXPECT_EQ(EntryAction::ReplaceWithPrivateCopy, again.action);
    EXPECT_LE(0, again.fd);
}

// What stands at a name is opened only when the table takes it, and never
// by an opening that could act (a FIFO with no reader would block a writer).
TEST_F(KitEntryTest, WhatStandsIsJudgedByWhatWasOpenedAndTakenOnlyByTheTable)
{
    ASSERT_EQ(0, mkfifo((m_dir / "fifo").c_str(), 0600));
    m_dir.Write("target", "kept\n");
    ASSERT_EQ(0, symlink((m_dir / "target").c_str(), (m_dir / "link").c_str()));
    ASSERT_EQ(0, chmod((m_dir / "target").c_str(), 0600));
    for (const auto& [name, mode] : {std::make_pair("public.pem", 0644), std::make_pair("open.pem", 0664)}) {
        m_dir.Write(name, "trusted\n");
        ASSERT_EQ(0, chmod((m_dir / name).c_str(), mode));
    }
    const struct
    {
        const char* name;
        EntryName kind;
        EntryFound found;
        EntryAction action;
        bool opened;
    } cases[] = {
        {"fifo", EntryName::LogFile, EntryFound::NotARegularFile, EntryAction::WriteBeside, false},
        {"link", EntryName::LogFile, EntryFound::NotARegularFile, EntryAction::WriteBeside, false},
        {"link", EntryName::LogBackup, EntryFound::NotARegularFile, EntryAction::WriteBeside, false},
        // Never followed at a name: a key file's path is walked instead
        // (OpenKitEntryAt).
        {"link", EntryName::KeyFile, EntryFound::NotARegularFile, EntryAction::Use, false},
        // What the kit trusts may be read by others, never written by them.
        {"public.pem", EntryName::KeyFile, EntryFound::OwnReadableByOthers, EntryAction::Use, true},
        {"open.pem", EntryName::KeyFile, EntryFound::OwnOpenToOthers, EntryAction::Refuse, false},
        {"target", EntryName::LogFile, EntryFound::Own, EntryAction::Use, true},
    };
    for (const auto& row : cases) {
        KitEntry entry;
        std::string problem;
        const int access = row.kind == EntryName::KeyFile ? O_RDONLY : O_WRONLY | O_APPEND;
        ASSERT_TRUE(OpenKitEntry(m_fd, row.name, row.kind, access, 0, &entry, &problem)) << row.name << problem;
        EXPECT_EQ(row.found, entry.found) << row.name;
        EXPECT_EQ(row.action, entry.action) << row.name;
        EXPECT_EQ(row.opened, entry.fd >= 0) << row.name;
        EXPECT_FALSE(entry.made);
    }
    EXPECT_EQ("kept\n", m_dir.Read("target"));
    // Nothing there, nothing made.
    KitEntry missing;
    std::string problem;
    errno = 0;
    EXPECT_FALSE(OpenKitEntry(m_fd, "missing", EntryName::LogFile, O_RDONLY, 0, &missing, &problem));
    EXPECT_EQ(ENOENT, errno);
    // A directory is never opened as a file.
    ASSERT_EQ(0, mkdir((m_dir / "dir").c_str(), 0700));
    KitEntry dir;
    ASSERT_TRUE(OpenKitEntry(m_fd, "dir", EntryName::LogFile, O_WRONLY | O_APPEND, 0600, &dir, &problem));
    EXPECT_EQ(-1, dir.fd);
    ASSERT_TRUE(OpenKitEntry(m_fd, "dir", EntryName::Turn, O_RDONLY | O_DIRECTORY, 0, &dir, &problem)) << problem;
    EXPECT_LE(0, dir.fd);
}

TEST_F(KitEntryTest, RenamesNeverReplaceAndAsideNamesSayWhatTheyHold)
{
    m_dir.Write("a", "a\n");
    m_dir.Write("b", "b\n");
    errno = 0;
    EXPECT_FALSE(RenameNoReplace(m_fd, "a", m_fd, "b"));
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("b\n", m_dir.Read("b"));

    m_dir.Write("261215.kit.log", "lines\n");
    const std::string lines = RenameAside(m_fd, "261215.kit.log", m_fd, AsideName::Lines, "261215.kit.log");
    EXPECT_TRUE(IsSetAsideLogName(lines, "261215.kit.log")) << lines;
    EXPECT_FALSE(IsBesideName(lines, "261215.kit.log")) << lines;
    EXPECT_EQ("lines\n", m_dir.Read(lines));
    const std::string beside = RenameAside(m_fd, lines, m_fd, AsideName::Beside, "261215.kit.log");
    EXPECT_TRUE(IsBesideName(beside, "261215.kit.log")) << beside;
    EXPECT_FALSE(IsSetAsideLogName(beside, "261215.kit.log")) << beside;
    const std::string removal = RenameAside(m_fd, beside, m_fd, AsideName::Removal, "");
    EXPECT_TRUE(IsSetAsideName(removal)) << removal;
    EXPECT_EQ("lines\n", m_dir.Read(removal));
}

TEST_F(KitEntryTest, OneDeadlineIsSharedByTheRepairsBegunWhileItRuns)
{
    BeginRepairs();
    const RemovalDeadline until = RepairsUntil();
    EXPECT_FALSE(Expired(until));
    BeginRepairs();
    EXPECT_EQ(until, RepairsUntil());
}

// A removal takes the kit user's own, and a directory only with all it
// holds: one holding another user's file stays at its name, whole.
TEST_F(KitEntryTest, RemovalTakesOwnEntriesAndJudgesADirectoryByWhatItHolds)
{
    BeginRepairs();
    m_dir.Write("own.1", "old\n");
    ASSERT_EQ(0, mkdir((m_dir / "tree.1").c_str(), 0777));
    ASSERT_EQ(0, chmod((m_dir / "tree.1").c_str(), 0777));
    m_dir.Write("tree.1/own", "own\n");
    std::string aside;
    std::string said;
    EXPECT_EQ(KitRemoval::Removed, RemoveKitEntry(m_fd, "own.1", EntryName::LogBackup, RepairsUntil(), &aside, &said))
        << said;
    EXPECT_EQ(KitRemoval::Removed, RemoveKitEntry(m_fd, "tree.1", EntryName::LogBackup, RepairsUntil(), &aside, &said))
        << said;
    struct stat st;
    EXPECT_FALSE(Lstat("own.1", &st));
    EXPECT_FALSE(Lstat("tree.1", &st));
    EXPECT_EQ(KitRemoval::Removed,
              RemoveKitEntry(m_fd, "missing", EntryName::LogBackup, RepairsUntil(), &aside, &said));
    // Deeper than a walk holds open: it stays whole, and nothing of it is
    // moved out to be swept by a removal that would not judge it.
    ASSERT_TRUE(test_support::PlantNestedDirectories(m_dir / "deep.1", 40, geteuid()));
    EXPECT_EQ(KitRemoval::Stays, RemoveKitEntry(m_fd, "deep.1", EntryName::LogBackup, RepairsUntil(), &aside, &said));
    EXPECT_TRUE(Lstat("deep.1", &st));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"deep.1"}, names);

    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, mkdir((m_dir / "tree.2").c_str(), 0777));
    ASSERT_EQ(0, chmod((m_dir / "tree.2").c_str(), 0777));
    m_dir.Write("tree.2/theirs", "their lines\n");
    ASSERT_EQ(0, chown((m_dir / "tree.2/theirs").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    EXPECT_EQ(KitRemoval::Stays, RemoveKitEntry(m_fd, "tree.2", EntryName::LogBackup, RepairsUntil(), &aside, &said));
    EXPECT_NE(std::string::npos, said.find("theirs")) << said;
    EXPECT_EQ("their lines\n", m_dir.Read("tree.2/theirs"));
    // Deeper down, the same: the tree goes back as it was, names and all,
    // less the kit user's own files, and the directories stay open as they were.
    ASSERT_EQ(0, mkdir((m_dir / "tree.3").c_str(), 0777));
    ASSERT_EQ(0, mkdir((m_dir / "tree.3/a").c_str(), 0777));
    ASSERT_EQ(0, mkdir((m_dir / "tree.3/a/b").c_str(), 0777));
    ASSERT_EQ(0, chmod((m_dir / "tree.3").c_str(), 0777));
    m_dir.Write("tree.3/own", "own\n");
    m_dir.Write("tree.3/a/b/theirs", "their line\n");
    ASSERT_EQ(0, chown((m_dir / "tree.3/a/b/theirs").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    EXPECT_EQ(KitRemoval::Stays, RemoveKitEntry(m_fd, "tree.3", EntryName::LogBackup, RepairsUntil(), &aside, &said));
    EXPECT_EQ("their line\n", m_dir.Read("tree.3/a/b/theirs"));
    EXPECT_FALSE(Lstat("tree.3/own", &st));
    ASSERT_TRUE(Lstat("tree.3", &st));
    EXPECT_EQ(0777u, st.st_mode & 07777);
    // Another user's file itself is not the kit's to remove.
    m_dir.Write("theirs.1", "theirs\n");
    ASSERT_EQ(0, chown((m_dir / "theirs.1").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    EXPECT_EQ(KitRemoval::Stays, RemoveKitEntry(m_fd, "theirs.1", EntryName::LogBackup, RepairsUntil(), &aside, &said));
    EXPECT_EQ("theirs\n", m_dir.Read("theirs.1"));
}

// A removal of one inode removes nothing else that took its name.
TEST_F(KitEntryTest, RemovalOfOneInodeLeavesWhatTookItsName)
{
    m_dir.Write("lock", "first\n");
    struct stat first;
    ASSERT_TRUE(Lstat("lock", &first));
    ASSERT_EQ(0, rename((m_dir / "lock").c_str(), (m_dir / "moved").c_str()));
    m_dir.Write("lock", "second\n");
    std::string said;
    EXPECT_EQ(SameRemoval::Changed, RemoveKitEntryIfSame(m_fd, "lock", EntryName::Lock, first, &said));
    EXPECT_EQ("second\n", m_dir.Read("lock"));
    struct stat second;
    ASSERT_TRUE(Lstat("lock", &second));
    EXPECT_EQ(SameRemoval::Removed, RemoveKitEntryIfSame(m_fd, "lock", EntryName::Lock, second, &said));
    EXPECT_FALSE(Lstat("lock", &second));
    EXPECT_EQ(SameRemoval::Changed, RemoveKitEntryIfSame(m_fd, "lock", EntryName::Lock, first, &said));
    ASSERT_EQ(0, mkdir((m_dir / "lock").c_str(), 0700));
    struct stat directory;
    ASSERT_TRUE(Lstat("lock", &directory));
    EXPECT_EQ(SameRemoval::Stays, RemoveKitEntryIfSame(m_fd, "lock", EntryName::Lock, directory, &said));
    EXPECT_TRUE(Lstat("lock", &directory));
}

// A replacement puts the new file only in place of the entry judged: one
// that took the name meanwhile stays whole at it, and the new file stays
// where it was made; what the table does not take is never replaced.
TEST_F(KitEntryTest, AReplacementTakesOnlyThePlaceOfWhatWasJudged)
{
    m_dir.Write("day.zip", "judged\n");
    struct stat judged;
    ASSERT_TRUE(Lstat("day.zip", &judged));
    m_dir.Write("day.zip.tmp", "new\n");
    ASSERT_EQ(0, rename((m_dir / "day.zip").c_str(), (m_dir / "moved").c_str()));
    m_dir.Write("day.zip", "meanwhile\n");
    std::string problem;
    EXPECT_FALSE(ReplaceKitEntry(m_fd, "day.zip.tmp", "day.zip", EntryName::DayArchive, judged, &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ("meanwhile\n", m_dir.Read("day.zip"));
    EXPECT_EQ("new\n", m_dir.Read("day.zip.tmp"));

    struct stat meanwhile;
    ASSERT_TRUE(Lstat("day.zip", &meanwhile));
    EXPECT_TRUE(ReplaceKitEntry(m_fd, "day.zip.tmp", "day.zip", EntryName::DayArchive, meanwhile, &problem)) << problem;
    EXPECT_EQ("new\n", m_dir.Read("day.zip"));
    EXPECT_FALSE(Lstat("day.zip.tmp", &meanwhile));
    EXPECT_EQ("judged\n", m_dir.Read("moved"));

    // Another user's store is refused by the table: it stays.
    m_dir.Write("qor.db3", "theirs\n");
    m_dir.Write("qor.db3.copy", "copy\n");
    ASSERT_EQ(0, chown((m_dir / "qor.db3").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    struct stat theirs;
    ASSERT_TRUE(Lstat("qor.db3", &theirs));
    if (theirs.st_uid == geteuid()) GTEST_SKIP() << "needs a user other than nobody";
    EXPECT_FALSE(ReplaceKitEntry(m_fd, "qor.db3.copy", "qor.db3", EntryName::Store, theirs, &problem));
    EXPECT_EQ("theirs\n", m_dir.Read("qor.db3"));
}

// Root's entries are another's to a kit another user runs: "is this ours"
// has one answer.
TEST_F(KitEntryTest, RootsEntriesAreAnothersUnlessRootRuns)
{
    struct stat st = {};
    st.st_uid = 0;
    EXPECT_EQ(geteuid() == 0, kit_door::IsOwn(st));
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    m_dir.Write("roots.1", "root's\n");
    ASSERT_EQ(0, chmod(m_dir.Path().c_str(), 0777));
    const int status = test_support::RunAsNobody([&] {
        const int fd = open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat roots;
        if (fd < 0 || fstatat(fd, "roots.1", &roots, AT_SYMLINK_NOFOLLOW) != 0) return 10;
        if (kit_door::IsOwn(roots)) return 11;
        BeginRepairs();
        std::string aside;
        std::string said;
        // The directory is anyone's to write: the removal may rename the
        // file, but judges it root's and puts it back.
        return RemoveKitEntry(fd, "roots.1", EntryName::LogBackup, RepairsUntil(), &aside, &said) == KitRemoval::Stays
                   ? 0
                   : 12;
    });
    chmod(m_dir.Path().c_str(), 0700);
    EXPECT_EQ(0, status);
    EXPECT_EQ("root's\n", m_dir.Read("roots.1"));
}

// A new file takes a name whole: a link there is replaced, never written
// through; a directory, or what the table refuses, stays; nothing is left
// beside it either way.
TEST_F(KitEntryTest, ANewFileTakesTheNameWholeOrLeavesItAsItIs)
{
    CTempDir elsewhere;
    const std::string target = elsewhere.Write("target", "theirs\n");
    ASSERT_EQ(0, symlink(target.c_str(), (m_dir / "key.pem").c_str()));
    ASSERT_EQ(0, mkdir((m_dir / "ca.pem").c_str(), 0700));
    struct Case
    {
        const char* name;
        int error;  // what the replacement returns
        const char* after;
    };
    for (const Case& c : {Case{"key.pem", 0, "new\n"}, Case{"fresh.pem", 0, "new\n"}, Case{"ca.pem", EISDIR, ""}}) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_EQ(c.error,
                  ReplaceKitFile(m_fd, c.name, EntryName::WrittenKey, "new\n", 0600, nullptr, nullptr, &problem))
            << problem;
        struct stat st;
        ASSERT_TRUE(Lstat(c.name, &st));
        if (c.error != 0) {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_FALSE(problem.empty());
            continue;
        }
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(c.after, m_dir.Read(c.name));
    }
    EXPECT_EQ("theirs\n", elsewhere.Read("target"));
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) names += !entry.path().empty();
    EXPECT_EQ(3u, names) << "nothing left beside the names";
}

// Setting aside moves the very entry whole under a removal name; only the
// user's own empty directory may go at once, and only when asked.
TEST_F(KitEntryTest, SettingAsideMovesTheEntryWholeAndRemovesOnlyAnEmptyOwnDirectory)
{
    struct Case
    {
        const char* name;
        bool directory;
        bool holding;
        bool removeEmpty;
        KitSetAside result;
    };
    for (const Case& c :
         {Case{"a", false, false, true, KitSetAside::Aside}, Case{"b", true, false, true, KitSetAside::Removed},
          Case{"c", true, true, true, KitSetAside::Aside}, Case{"d", true, false, false, KitSetAside::Aside},
          Case{"e", false, false, false, KitSetAside::Gone}}) {
        SCOPED_TRACE(c.name);
        if (c.directory) {
            ASSERT_EQ(0, mkdir((m_dir / c.name).c_str(), 0755));
            if (c.holding) m_dir.Write(std::string(c.name) + "/held", "kept\n");
        } else if (c.result != KitSetAside::Gone) {
            m_dir.Write(c.name, "kept\n");
        }
        std::string aside;
        std::string problem;
        struct stat moved;
        EXPECT_EQ(c.result, SetKitEntryAside(m_fd, c.name, EntryName::Turn, c.removeEmpty, &aside, &moved, &problem));
        struct stat st;
        EXPECT_FALSE(Lstat(c.name, &st));
        if (c.result != KitSetAside::Aside) continue;
        EXPECT_TRUE(IsSetAsideName(aside)) << aside;
        ASSERT_TRUE(Lstat(aside, &st));
        EXPECT_EQ(c.directory, S_ISDIR(st.st_mode));
        if (c.directory)
            EXPECT_EQ(c.holding, std::filesystem::exists(m_dir / (aside + "/held")));
        else
            EXPECT_EQ("kept\n", m_dir.Read(aside));
    }
}

// A path the kit is given is walked from "/": a link another user could
// have made (theirs, in a directory every user may write) is followed
// neither on the way nor at a key file's own name, and nothing is written
// where it leads; the user's own link, in a directory of the user's alone,
// is followed.
TEST_F(KitEntryTest, APathIsWalkedFollowingNoLinkAnotherUserCouldHaveMade)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, mkdir((m_dir / "keys").c_str(), 0700));
    m_dir.Write("keys/key.p12", "key\n");
    ASSERT_EQ(0, chmod((m_dir / "keys/key.p12").c_str(), 0600));
    ASSERT_EQ(0, mkdir((m_dir / "pub").c_str(), 0700));
    ASSERT_EQ(0, chmod((m_dir / "pub").c_str(), 01777));
    for (const char* planted : {"pub/certs", "pub/key.p12"}) {
        const std::string target = m_dir / (std::string(planted) == "pub/certs" ? "keys" : "keys/key.p12");
        ASSERT_EQ(0, symlink(target.c_str(), (m_dir / planted).c_str()));
        ASSERT_EQ(0, lchown((m_dir / planted).c_str(), NobodyId(), static_cast<gid_t>(-1)));
    }
    ASSERT_EQ(0, symlink("keys/key.p12", (m_dir / "own.p12").c_str()));
    const struct
    {
        const char* path;
        bool opened;
    } cases[] = {
        {"keys/key.p12", true},
        {"own.p12", true},
        {"pub/certs/key.p12", false},
        {"pub/key.p12", false},
    };
    for (const auto& row : cases) {
        KitEntry key;
        std::string problem;
        const bool opened = OpenKitEntryAt(m_dir / row.path, EntryName::KeyFile, O_RDONLY, 0, &key, &problem);
        EXPECT_EQ(row.opened, opened && key.fd >= 0) << row.path << ": " << problem;
        if (!row.opened) {
            EXPECT_NE(std::string::npos, problem.find("символическая ссылка")) << row.path << problem;
        }
    }
    std::string problem;
    EXPECT_NE(0, ReplaceKitFileAt(m_dir / "pub/certs/key.pem", EntryName::WrittenKey, "pem\n", 0600, nullptr, nullptr,
                                  &problem));
    EXPECT_NE(std::string::npos, problem.find("символическая ссылка")) << problem;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "keys/key.pem"));
}

// A directory made through the door has exactly its mode whatever the
// umask; one that stands is judged, not made again.
TEST_F(KitEntryTest, ADirectoryIsMadeWithExactlyItsModeOrJudgedAsItStands)
{
    const mode_t umaskWas = umask(0277);
    KitEntry made;
    std::string problem;
    const bool opened = MakeKitDirectory(m_fd, "turn.d", EntryName::Turn, 0700, &made, &problem);
    umask(umaskWas);
    ASSERT_TRUE(opened) << problem;
    EXPECT_TRUE(made.made);
    ASSERT_LE(0, made.fd);
    struct stat st;
    ASSERT_TRUE(Lstat("turn.d", &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);

    ASSERT_EQ(0, chmod((m_dir / "turn.d").c_str(), 0755));
    KitEntry open;
    ASSERT_TRUE(MakeKitDirectory(m_fd, "turn.d", EntryName::Turn, 0700, &open, &problem)) << problem;
    EXPECT_FALSE(open.made);
    EXPECT_EQ(EntryAction::Remove, open.action);
    EXPECT_EQ(-1, open.fd);
    EXPECT_EQ(0755u, open.st.st_mode & 07777) << "left for the caller to set aside";
}

// Every refusal of an entry is worded once: what is wrong with it, with its
// owner and mode, never "another user's" of the user's own.
TEST_F(KitEntryTest, WhatIsWrongWithAnEntryIsWordedOnce)
{
    m_dir.Write("shared.log", "x\n");
    ASSERT_EQ(0, link((m_dir / "shared.log").c_str(), (m_dir / "second.log").c_str()));
    ASSERT_EQ(0, symlink("shared.log", (m_dir / "link.log").c_str()));
    ASSERT_EQ(0, mkfifo((m_dir / "fifo.log").c_str(), 0600));
    ASSERT_EQ(0, mkdir((m_dir / "open.d").c_str(), 0700));
    ASSERT_EQ(0, chmod((m_dir / "open.d").c_str(), 0755));
    ASSERT_EQ(0, mkdir((m_dir / "writable.d").c_str(), 0700));
    ASSERT_EQ(0, chmod((m_dir / "writable.d").c_str(), 0777));
    m_dir.Write("readable.log", "x\n");
    ASSERT_EQ(0, chmod((m_dir / "readable.log").c_str(), 0644));
    m_dir.Write("writable.log", "x\n");
    ASSERT_EQ(0, chmod((m_dir / "writable.log").c_str(), 0666));
    m_dir.Write("own.log", "x\n");
    ASSERT_EQ(0, chmod((m_dir / "own.log").c_str(), 0600));
    struct Case
    {
        const char* name;
        mode_t wanted;
        const char* said;
    };
    for (const Case& c :
         {Case{"shared.log", S_IFREG, "у файла несколько жёстких ссылок"},
          Case{"link.log", S_IFREG, "символическая ссылка"}, Case{"fifo.log", S_IFREG, "не обычный файл"},
          Case{"own.log", S_IFDIR, "не директория"}, Case{"open.d", S_IFDIR, "открыта другим пользователям"},
          Case{"writable.d", S_IFDIR, "открыта для записи другим пользователям"},
          Case{"readable.log", S_IFREG, "доступен группе или остальным"},
          Case{"writable.log", S_IFREG, "доступен на запись группе или остальным"}, Case{"own.log", S_IFREG, ""}}) {
        SCOPED_TRACE(c.name);
        struct stat st;
        ASSERT_TRUE(Lstat(c.name, &st));
        const std::string said = EntryProblem(st, c.wanted);
        EXPECT_EQ(c.said, said.substr(0, std::string(c.said).size()));
        EXPECT_EQ(std::string(c.said).empty(), said.empty());
        if (!said.empty()) {
            EXPECT_NE(std::string::npos, said.find(" (владелец ")) << said;
        }
    }
    struct stat theirs;
    ASSERT_TRUE(Lstat("own.log", &theirs));
    theirs.st_uid = geteuid() + 1;
    EXPECT_EQ(0u, EntryProblem(theirs, S_IFREG).find("принадлежит другому пользователю ("));
}

}  // namespace
