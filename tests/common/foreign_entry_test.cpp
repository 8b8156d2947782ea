// The one rule for entries the kit finds at its names and did not make:
// what stands there, as the system shows it, and the rules every row keeps
// (nothing that may hold rows or lines is removed; a lock, turn or leftover
// never blocks; another user's store is refused with the command that
// hands it over).
#include "common/foreign_entry.h"
#include "common/user_name.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/AsNobody.h"
#include "support/TempDir.h"

namespace {

using test_support::CTempDir;

constexpr EntryName kNames[] = {EntryName::Store,     EntryName::StoreCompanion, EntryName::KeyFile,
                                EntryName::Lock,      EntryName::Turn,           EntryName::LogFile,
                                EntryName::LogBackup, EntryName::DayArchive,     EntryName::TreeDirectory,
                                EntryName::SetAside};
constexpr EntryFound kFounds[] = {EntryFound::Own,
                                  EntryFound::OwnReadableByOthers,
                                  EntryFound::OwnOpenToOthers,
                                  EntryFound::OwnWithOtherLinks,
                                  EntryFound::AnotherUsers,
                                  EntryFound::RootsWhileNotRoot,
                                  EntryFound::NotARegularFile};

bool NotOwn(EntryFound found)
{
    return found == EntryFound::AnotherUsers || found == EntryFound::RootsWhileNotRoot;
}

uid_t NobodyId()
{
    const struct passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 0;
}

struct Made
{
    const char* what;
    std::function<void(const std::string&)> make;  // makes the entry at the path given
    EntryFound found;
};

void MakeFile(const std::string& path, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0) << path;
    fchmod(fd, mode);
    close(fd);
}

void MakeDirectory(const std::string& path, mode_t mode)
{
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    chmod(path.c_str(), mode);
}

EntryFound FoundAt(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0) << path;
    return ClassifyEntry(st);
}

// What a user finds of their own, whoever runs this.
const Made kOwnEntries[] = {
    {"file 0600", [](const std::string& p) { MakeFile(p, 0600); }, EntryFound::Own},
    {"file 0644, read by others", [](const std::string& p) { MakeFile(p, 0644); }, EntryFound::OwnReadableByOthers},
    {"file 0604, read by others", [](const std::string& p) { MakeFile(p, 0604); }, EntryFound::OwnReadableByOthers},
    {"file 0666", [](const std::string& p) { MakeFile(p, 0666); }, EntryFound::OwnOpenToOthers},
    {"file 0620", [](const std::string& p) { MakeFile(p, 0620); }, EntryFound::OwnOpenToOthers},
    {"file with a second link",
     [](const std::string& p) {
         MakeFile(p, 0600);
         ASSERT_EQ(link(p.c_str(), (p + ".other").c_str()), 0);
     },
     EntryFound::OwnWithOtherLinks},
    {"symbolic link to an own file",
     [](const std::string& p) {
         MakeFile(p + ".target", 0600);
         ASSERT_EQ(symlink((p + ".target").c_str(), p.c_str()), 0);
     },
     EntryFound::NotARegularFile},
    {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, EntryFound::NotARegularFile},
    {"directory 0700", [](const std::string& p) { MakeDirectory(p, 0700); }, EntryFound::Own},
    {"directory 0755", [](const std::string& p) { MakeDirectory(p, 0755); }, EntryFound::OwnOpenToOthers},
};

TEST(ForeignEntry, OwnEntriesAreClassifiedByModeLinksAndKind)
{
    CTempDir dir;
    int n = 0;
    for (const Made& entry : kOwnEntries) {
        const std::string path = dir / ("e" + std::to_string(n++));
        entry.make(path);
        EXPECT_EQ(FoundAt(path), entry.found) << entry.what;
    }
}

TEST(ForeignEntry, AnotherUsersAndRootsEntriesAreTheirsWhateverTheirKind)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    chmod(dir.Path().c_str(), 0755);
    const std::string file = dir / "file";
    const std::string link = dir / "link";
    const std::string folder = dir / "folder";
    MakeFile(file, 0600);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    MakeDirectory(folder, 0700);
    // As root: the files root made are its own, nobody's another user's.
    for (const std::string& path : {file, link, folder}) {
        EXPECT_FALSE(NotOwn(FoundAt(path))) << path;
        ASSERT_EQ(lchown(path.c_str(), NobodyId(), static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(FoundAt(path), EntryFound::AnotherUsers) << path;
        ASSERT_EQ(lchown(path.c_str(), 0, static_cast<gid_t>(-1)), 0);
    }
    // As nobody: root's, whatever they are.
    EXPECT_EQ(test_support::RunAsNobody([&] {
                  int wrong = 0;
                  for (const std::string& path : {file, link, folder}) {
                      struct stat st;
                      if (lstat(path.c_str(), &st) != 0 || ClassifyEntry(st) != EntryFound::RootsWhileNotRoot) ++wrong;
                  }
                  return wrong;
              }),
              0);
}

// The rules of every row, whatever its cells.
TEST(ForeignEntry, EveryRowKeepsRowsAndLinesAndNeverBlocksOnWhatHoldsNone)
{
    for (EntryName name : kNames) {
        for (EntryFound found : kFounds) {
            const EntryAction action = ActionFor(name, found);
            const std::string at =
                "name " + std::to_string(static_cast<int>(name)) + ", found " + std::to_string(static_cast<int>(found));
            const bool holdsRowsOrLines = name == EntryName::Store || name == EntryName::StoreCompanion ||
                                          name == EntryName::LogFile || name == EntryName::LogBackup ||
                                          name == EntryName::DayArchive || name == EntryName::TreeDirectory;
            // Removed only where no one's rows or lines can be.
            if (holdsRowsOrLines) {
                EXPECT_NE(action, EntryAction::Remove) << at;
            }
            // Another user's or root's is never taken over, nor written.
            if (NotOwn(found) && name != EntryName::KeyFile && name != EntryName::Lock && name != EntryName::Turn &&
                name != EntryName::SetAside) {
                EXPECT_TRUE(action == EntryAction::Refuse || action == EntryAction::WriteBeside) << at;
            }
            // A store is never used unless it is the kit's alone: one only
            // others may read is copied whole to a private one first.
            if (name == EntryName::Store || name == EntryName::StoreCompanion) {
                EXPECT_EQ(action, found == EntryFound::Own                   ? EntryAction::Use
                                  : found == EntryFound::OwnReadableByOthers ? EntryAction::ReplaceWithPrivateCopy
                                                                             : EntryAction::Refuse)
                    << at;
            }
            // What others may read of the kit's lines or rows is never
            // written again in place.
            if (found == EntryFound::OwnReadableByOthers &&
                (name == EntryName::Store || name == EntryName::StoreCompanion || name == EntryName::LogFile)) {
                EXPECT_EQ(action, EntryAction::ReplaceWithPrivateCopy) << at;
            }
            // Logs never go silent: what stands at their names never refuses them.
            if (name == EntryName::LogFile || name == EntryName::LogBackup || name == EntryName::DayArchive) {
                EXPECT_NE(action, EntryAction::Refuse) << at;
            }
            // What holds nobody's rows never blocks a start.
            if (name == EntryName::Lock || name == EntryName::Turn || name == EntryName::SetAside) {
                EXPECT_NE(action, EntryAction::Refuse) << at;
            }
            // An own entry as it should be is used (a leftover: removed).
            if (found == EntryFound::Own) {
                EXPECT_EQ(action, name == EntryName::SetAside ? EntryAction::Remove : EntryAction::Use) << at;
            }
        }
    }
}

TEST(ForeignEntry, AnotherUsersStoreLineSaysWhoseItIsAndHowToHandItOver)
{
    struct stat st = {};
    st.st_mode = S_IFREG | 0644;
    st.st_uid = geteuid() + 1;
    st.st_nlink = 1;
    const std::string line = EntryLine(EntryName::Store, "/var/lib/qor/1/shop/2/base/qor.db3", st);
    EXPECT_NE(line.find("/var/lib/qor/1/shop/2/base/qor.db3 (владелец " + UserName(geteuid() + 1) + ", права 0644)"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("chown -h "), std::string::npos) << line;
    EXPECT_NE(line.find(" /var/lib/qor/1/shop/2/base/qor.db3"), std::string::npos) << line;

    st.st_mode = S_IFREG | 0600;
    st.st_uid = geteuid();
    EXPECT_EQ(EntryLine(EntryName::Store, "/x/qor.db3", st), "") << "an own store needs no line";
}

TEST(ForeignEntry, CommandWordsAreQuotedForTheShellAndPrintable)
{
    const struct
    {
        const char* path;
        const char* word;
    } cases[] = {
        {"/var/lib/qor/1/shop/2", "/var/lib/qor/1/shop/2"},
        {"/var/lib/qor/1/my shop", "'/var/lib/qor/1/my shop'"},
        {"/a/it's", "'/a/it'\"'\"'s'"},
        {"/a/b\nc", "'/a/b\\nc'"},
        {"/a/$(id)", "'/a/$(id)'"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShellWord(c.path), c.word) << c.path;
}

}  // namespace
