// The one rule for entries the kit finds at its names and did not make:
// what stands there, as the system shows it, and the rules every caller of
// the table keeps, as what it did to the entry shows them (nothing that may
// hold rows or lines is removed; a lock or leftover never blocks; another
// user's store is refused with the command that hands it over).
#include "common/foreign_entry.h"
#include "common/settings_rules.h"
#include "common/user_name.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "common/file_owner.h"
#include "common/kit_entry_removal.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/linux/ProfileLock.h"
#include "common/logging/log_backups.h"
#include "common/logging/log_config.h"
#include "common/logging/walked_log_directory.h"
#include "database_files.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/ProcessState.h"
#include "support/RemovalBound.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using test_support::CTempDir;
using test_support::NobodyId;

bool NotOwn(EntryFound found)
{
    return found == EntryFound::AnotherUsers || found == EntryFound::RootsWhileNotRoot;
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

// What the door found at path, as it judges a name it is asked for.
EntryFound FoundAt(const std::string& path)
{
    KitEntry entry;
    std::string problem;
    EXPECT_TRUE(OpenKitEntryAt(path, EntryName::LogBackup, O_PATH, 0, &entry, &problem)) << path << ": " << problem;
    return entry.found;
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
                      KitEntry entry;
                      std::string problem;
                      if (!OpenKitEntryAt(path, EntryName::LogBackup, O_PATH, 0, &entry, &problem) ||
                          entry.found != EntryFound::RootsWhileNotRoot)
                          ++wrong;
                  }
                  return wrong;
              }),
              0);
}

// --- The rules, through the callers that open, make and remove entries ---

// What a caller said, as bits (an exit status, for a caller run as nobody).
const int kWentOn = 1;       // it goes on: a store taken, a lock held, a backup made
const int kAdvised = 2;      // its refusal says how to put the entry right
const int kHeldPlanted = 4;  // the lock it holds is the planted file
const char kKitsLine[] = "kit's line";
const char kPlantedText[] = "planted\n";

// A caller at the name of one kind: runs in the directory work, the planted
// entry at name (its inode planted).
struct Caller
{
    const char* name;
    EntryName kind;
    const char* entry;  // the name it uses
    bool directories;   // it meets directories (else files)
    std::function<int(const std::string& work, const std::string& name, ino_t planted)> call;
};

int TakeStore(const std::string& work, const std::string& name, ino_t)
{
    const int directory = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string error;
    sorbel::FileState state = sorbel::TakeDatabaseFile(directory, work + "/" + name, false, &error);
    // What the kit did not write beside the store goes aside whole.
    if (state == sorbel::FileState::NotOurs && sorbel::SetAsideNotOurs(directory, work + "/" + name, error, &error))
        state = sorbel::FileState::Missing;
    close(directory);
    return (state == sorbel::FileState::Own || state == sorbel::FileState::Missing ? kWentOn : 0) |
           (error.find("чтобы исправить, выполните: ") != std::string::npos ? kAdvised : 0);
}

// The kit's appender at name: the line goes wherever it goes.
int WriteLog(const std::string& work, const std::string& name, ino_t)
{
    const test_support::CCapturedStderr quiet;
    const std::string appender = "log4cplus.appender.CallerProbe";
    log4cplus::helpers::Properties properties;
    properties.setProperty("log4cplus.logger.CallerProbe", "INFO, CallerProbe");
    properties.setProperty("log4cplus.additivity.CallerProbe", "false");
    properties.setProperty(appender, "log4cplus::FileAppender");
    properties.setProperty(appender + ".File", work + "/" + name);
    properties.setProperty(appender + ".Append", "true");
    properties.setProperty(appender + ".layout", "log4cplus::PatternLayout");
    properties.setProperty(appender + ".layout.ConversionPattern", "%m%n");
    ApplyLogSettings(properties);
    log4cplus::Logger logger = log4cplus::Logger::getInstance("CallerProbe");
    LOG4CPLUS_INFO(logger, kKitsLine);
    logger.removeAllAppenders();
    return 0;
}

// A rollover of app.log, its first backup's name planted (the backups kept
// two deep, so that an own backup is renamed on, not dropped).
int RollLog(const std::string& work, const std::string&, ino_t)
{
    CWalkedLogDirectory directory;
    std::string problem;
    if (!directory.Open(work, 0700, &problem)) return 0;
    const int fd = directory.OpenFile("app.log", EntryName::LogFile, false, &problem);
    const std::string line = std::string(kKitsLine) + "\n";
    const bool written = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) close(fd);
    std::string moved;
    return written && MoveToBackup(directory, "app.log", "app.log", 2, &moved, &problem) ? kWentOn : 0;
}

int TakeLock(const std::string& work, const std::string& name, ino_t planted)
{
    const test_support::CCapturedStderr quiet;
    CProfileLock lock;
    const bool held = lock.Lock(work.c_str());
    struct stat info;
    const bool heldPlanted = held && lstat((work + "/" + name).c_str(), &info) == 0 && info.st_ino == planted;
    lock.Unlock();
    return (held ? kWentOn : 0) | (heldPlanted ? kHeldPlanted : 0);
}

int SweepSetAside(const std::string& work, const std::string&, ino_t)
{
    const int directory = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string left;
    RemoveSetAside(directory, test_support::RemovalBound(), &left);
    close(directory);
    return kWentOn;
}

const Caller kCallers[] = {
    {"Store", EntryName::Store, "qor.db3", false, TakeStore},
    {"StoreCompanion", EntryName::StoreCompanion, "qor.db3-wal", false, TakeStore},
    {"LogFile", EntryName::LogFile, "app.log", false, WriteLog},
    {"LogBackup", EntryName::LogBackup, "app.log.1", false, RollLog},
    {"LogBackupDirectory", EntryName::LogBackup, "app.log.1", true, RollLog},
    {"Lock", EntryName::Lock, "this_profile_locked", false, TakeLock},
    {"Turn", EntryName::Turn, "this_profile_locked.d", false, TakeLock},
    {"TurnDirectory", EntryName::Turn, "this_profile_locked.d", true, TakeLock},
    {"SetAside", EntryName::SetAside, ".qor-removed-aaaaaaaaaaaa", true, SweepSetAside},
};

// An entry planted at a caller's name, and who the caller runs as: the
// planter is root, the entry made the user's it names.
struct ForeignPlant
{
    const char* name;
    EntryFound found;
    bool directory;
    bool asNobody;  // the caller runs as nobody (root's entry is then another's)
    // Makes the entry at path, beside's directory free for a second link or
    // a link's target; owner is whose it is to be.
    std::function<void(const std::string& path, const std::string& beside, uid_t owner)> make;
};

void PlantFile(const std::string& path, mode_t mode, uid_t owner)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(static_cast<ssize_t>(sizeof kPlantedText - 1), write(fd, kPlantedText, sizeof kPlantedText - 1));
    fchmod(fd, mode);
    close(fd);
    ASSERT_EQ(0, lchown(path.c_str(), owner, static_cast<gid_t>(-1)));
}

void PlantDirectory(const std::string& path, mode_t mode, uid_t owner)
{
    MakeDirectory(path, mode);
    PlantFile(path + "/inside", 0600, owner);
    ASSERT_EQ(0, lchown(path.c_str(), owner, static_cast<gid_t>(-1)));
}

const ForeignPlant kPlants[] = {
    {"Own", EntryFound::Own, false, false,
     [](const std::string& p, const std::string&, uid_t u) { PlantFile(p, 0600, u); }},
    {"OwnReadableByOthers", EntryFound::OwnReadableByOthers, false, false,
     [](const std::string& p, const std::string&, uid_t u) { PlantFile(p, 0644, u); }},
    {"OwnOpenToOthers", EntryFound::OwnOpenToOthers, false, false,
     [](const std::string& p, const std::string&, uid_t u) { PlantFile(p, 0666, u); }},
    {"OwnWithOtherLinks", EntryFound::OwnWithOtherLinks, false, false,
     [](const std::string& p, const std::string& beside, uid_t u) {
         PlantFile(p, 0600, u);
         ASSERT_EQ(0, link(p.c_str(), (beside + "/link").c_str()));
     }},
    {"OwnSymbolicLink", EntryFound::NotARegularFile, false, false,
     [](const std::string& p, const std::string& beside, uid_t u) {
         PlantFile(beside + "/target", 0600, u);
         ASSERT_EQ(0, symlink((beside + "/target").c_str(), p.c_str()));
         ASSERT_EQ(0, lchown(p.c_str(), u, static_cast<gid_t>(-1)));
     }},
    {"OwnFifo", EntryFound::NotARegularFile, false, false,
     [](const std::string& p, const std::string&, uid_t u) {
         ASSERT_EQ(0, mkfifo(p.c_str(), 0600));
         ASSERT_EQ(0, lchown(p.c_str(), u, static_cast<gid_t>(-1)));
     }},
    {"AnotherUsers", EntryFound::AnotherUsers, false, false,
     [](const std::string& p, const std::string&, uid_t) { PlantFile(p, 0644, NobodyId()); }},
    {"RootsWhileNotRoot", EntryFound::RootsWhileNotRoot, false, true,
     [](const std::string& p, const std::string&, uid_t) { PlantFile(p, 0644, 0); }},
    {"OwnDirectory", EntryFound::Own, true, false,
     [](const std::string& p, const std::string&, uid_t u) { PlantDirectory(p, 0700, u); }},
    {"OwnOpenDirectory", EntryFound::OwnOpenToOthers, true, false,
     [](const std::string& p, const std::string&, uid_t u) { PlantDirectory(p, 0755, u); }},
    {"AnotherUsersDirectory", EntryFound::AnotherUsers, true, false,
     [](const std::string& p, const std::string&, uid_t) { PlantDirectory(p, 0700, NobodyId()); }},
    {"RootsDirectoryWhileNotRoot", EntryFound::RootsWhileNotRoot, true, true,
     [](const std::string& p, const std::string&, uid_t) { PlantDirectory(p, 0700, 0); }},
    // The user's own, open to all, and another user has put a file in it.
    {"OwnOpenDirectoryHoldingAnothers", EntryFound::OwnOpenToOthers, true, false,
     [](const std::string& p, const std::string&, uid_t u) {
         PlantDirectory(p, 0777, u);
         ASSERT_EQ(0, chmod(p.c_str(), 0777));
         ASSERT_EQ(0, lchown((p + "/inside").c_str(), NobodyId(), static_cast<gid_t>(-1)));
     }},
};

// Whether plant puts another user's file inside an entry of the kit user's.
bool HoldsAnothers(const ForeignPlant& plant)
{
    return std::string(plant.name) == "OwnOpenDirectoryHoldingAnothers";
}

struct CallerCase
{
    const Caller* caller;
    const ForeignPlant* plant;
};

void PrintTo(const CallerCase& row, std::ostream* out)
{
    *out << row.caller->name << "_" << row.plant->name;
}

std::vector<CallerCase> CallerCases()
{
    std::vector<CallerCase> cases;
    for (const Caller& caller : kCallers)
        for (const ForeignPlant& plant : kPlants)
            // What a removal set aside it took over whole as it set it aside.
            if (plant.directory == caller.directories && !(HoldsAnothers(plant) && caller.kind == EntryName::SetAside))
                cases.push_back(CallerCase{&caller, &plant});
    return cases;
}

// Where the entry with inode stands below root (no link followed), or "".
std::string FindInode(const std::string& root, ino_t inode)
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        struct stat info;
        if (lstat(it->path().c_str(), &info) == 0 && info.st_ino == inode) return it->path().string();
    }
    return "";
}

class EveryCaller : public ::testing::TestWithParam<CallerCase>
{};

// The rules every caller keeps, whatever it meets at its name: nothing that
// may hold rows or lines is removed or emptied, another user's is neither
// taken over nor written, a store is used only when it is the kit user's
// alone, what others may read of a log is not written again in place, logs
// never go silent, and what holds nobody's rows never blocks. A caller that
// decides without the one table breaks one of them.
TEST_P(EveryCaller, KeepsRowsAndLinesAndNeverBlocksOnWhatHoldsNone)
{
    const Caller& caller = *GetParam().caller;
    const ForeignPlant& plant = *GetParam().plant;
    const bool mine = plant.found != EntryFound::AnotherUsers && plant.found != EntryFound::RootsWhileNotRoot;
    if (!mine || plant.asNobody || HoldsAnothers(plant)) {
        if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    }
    const uid_t actor = plant.asNobody ? NobodyId() : geteuid();
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string work = dir / "work";
    const std::string beside = dir / "beside";
    MakeDirectory(work, 0755);
    MakeDirectory(beside, 0755);
    ASSERT_EQ(0, chown(work.c_str(), actor, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chown(beside.c_str(), actor, static_cast<gid_t>(-1)));
    const std::string path = work + "/" + caller.entry;
    plant.make(path, beside, actor);
    if (HasFatalFailure()) return;
    struct stat planted;
    ASSERT_EQ(0, lstat(path.c_str(), &planted));
    // Held, so that its inode's number names no entry the caller makes in
    // its place once it is gone.
    const int held = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_LE(0, held);
    const std::unique_ptr<int, void (*)(int*)> closeHeld(new int(held), [](int* fd) {
        close(*fd);
        delete fd;
    });

    // The child is started before the watchdog's thread: a fork as a thread
    // starts may inherit its locks held.
    int said = -1;
    const std::string what = std::string(caller.name) + " at " + plant.name;
    if (plant.asNobody) {
        const pid_t child = test_support::StartAsNobody([&] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            return caller.call(work, caller.entry, planted.st_ino);
        });
        const test_support::CWatchdog watchdog(what);
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) != 255)
            said = WEXITSTATUS(status);
    } else {
        const test_support::CWatchdog watchdog(what);
        said = caller.call(work, caller.entry, planted.st_ino);
    }
    ASSERT_LE(0, said) << "the caller as nobody did not end";

    const std::string now = FindInode(dir.Path(), planted.st_ino);
    struct stat after = {};
    const bool atName = lstat(path.c_str(), &after) == 0 && after.st_ino == planted.st_ino;
    const bool regular = S_ISREG(planted.st_mode);
    const std::string content = regular && !now.empty() ? test_support::ReadFile(now) : "";
    // The files of work that hold the kit's line, and whether the planted one does.
    int kitsFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work))
        if (entry.is_regular_file() && !entry.is_symlink() &&
            test_support::ReadFile(entry.path().string()).find(kKitsLine) != std::string::npos)
            ++kitsFiles;
    const bool kitsInPlanted = content.find(kKitsLine) != std::string::npos;
    const EntryName kind = caller.kind;
    const bool store = kind == EntryName::Store || kind == EntryName::StoreCompanion;
    const bool log = kind == EntryName::LogFile || kind == EntryName::LogBackup;

    // Removed only where no one's rows or lines can be; never emptied.
    if (store || log) {
        EXPECT_NE("", now) << "the entry is gone";
        if (regular) {
            EXPECT_EQ(0u, content.find(kPlantedText)) << content;
        }
    }
    // Beside the store, what the kit did not write is set aside whole.
    const bool setAside = kind == EntryName::StoreCompanion && (!mine || plant.found == EntryFound::NotARegularFile);
    if (setAside) {
        EXPECT_FALSE(atName);
        EXPECT_EQ(0u, std::filesystem::path(now).filename().string().find(".qor-removed-")) << now;
    }
    // Another user's or root's is never taken over, nor written.
    if (!mine && (store || log)) {
        EXPECT_EQ(!setAside, atName);
        struct stat kept = {};
        EXPECT_EQ(0, lstat(now.c_str(), &kept)) << now;
        EXPECT_EQ(planted.st_uid, kept.st_uid);
        EXPECT_EQ(planted.st_mode, kept.st_mode);
        EXPECT_EQ(regular ? kPlantedText : "", content);
    }
    // A store is never used unless it is the kit's alone (one only others
    // may read is taken to be copied), and a refusal says how to put it right.
    if (store) {
        const bool taken = plant.found == EntryFound::Own || plant.found == EntryFound::OwnReadableByOthers;
        EXPECT_EQ(taken || setAside, (said & kWentOn) != 0);
        if (!taken && !setAside) {
            EXPECT_NE(0, said & kAdvised);
        }
        EXPECT_EQ(!setAside, atName);
    }
    // What others may read of the kit's lines is never written again in place.
    if (kind == EntryName::LogFile && plant.found == EntryFound::OwnReadableByOthers) {
        EXPECT_FALSE(kitsInPlanted) << content;
    }
    // Logs never go silent: the line is in a file of the directory.
    if (kind == EntryName::LogFile) {
        EXPECT_EQ(1, kitsFiles);
    }
    if (kind == EntryName::LogBackup) {
        EXPECT_NE(0, said & kWentOn);
        EXPECT_EQ(1, kitsFiles);
        EXPECT_FALSE(kitsInPlanted);
    }
    // What holds nobody's rows never blocks.
    if (kind == EntryName::Lock || kind == EntryName::SetAside) {
        EXPECT_NE(0, said & kWentOn);
    }
    // An own entry as it should be is used; an own leftover is removed, and
    // nobody else's is.
    if (plant.found == EntryFound::Own) {
        if (kind == EntryName::LogFile) {
            EXPECT_TRUE(atName && kitsInPlanted) << now << ": " << content;
        }
        if (kind == EntryName::Lock) {
            EXPECT_NE(0, said & kHeldPlanted);
        }
    }
    if (kind == EntryName::SetAside) {
        EXPECT_EQ(!mine, atName) << now;
    }
    // The turn is taken whatever stands at its name: the kit user's own
    // closed directory is used; anything else goes, a directory set aside
    // whole, never emptied.
    if (kind == EntryName::Turn) {
        EXPECT_NE(0, said & kWentOn);
        EXPECT_EQ(plant.found == EntryFound::Own && plant.directory, atName) << now;
        if (plant.directory && !mine) {
            EXPECT_NE("", now);
        }
    }
    // Another user's file inside is never removed: a directory is judged by
    // what it holds.
    if (HoldsAnothers(plant)) {
        EXPECT_NE("", now);
        EXPECT_EQ(kPlantedText, test_support::ReadFile(now + "/inside"));
    }
}

INSTANTIATE_TEST_SUITE_P(ForeignEntry, EveryCaller, ::testing::ValuesIn(CallerCases()),
                         [](const ::testing::TestParamInfo<CallerCase>& info) {
                             return std::string(info.param.caller->name) + "_" + info.param.plant->name;
                         });

// In a terminal's tree every entry the kit does not take names the one
// repair of that terminal; outside any, only a key file gets a command of
// its own, and an entry at a name a repair set it aside to gets none.
TEST(ForeignEntry, LinesInATerminalsTreeNameItsRepairAndNothingElse)
{
    struct stat st = {};
    st.st_mode = S_IFREG | 0644;
    st.st_uid = geteuid() + 1;
    st.st_nlink = 1;
    st.st_ino = 4242;
    const std::string terminal = "/var/lib/qor/1/shop/2";
    const std::string store = terminal + "/base/qor.db3";
    const std::string line = EntryLine(EntryName::Store, store, st, terminal);
    const std::string whose = " (владелец " + UserName(geteuid() + 1) + ", права 0644)";
    EXPECT_EQ(
        "Файл базы данных " + store + whose + ": не используется и оставлено как есть; " + RepairAdviceFor(terminal),
        line);
    EXPECT_EQ("Файл журнала " + terminal + "/log/a.log" + whose + ": оставлено как есть, запись идёт рядом; " +
                  RepairAdviceFor(terminal),
              EntryLine(EntryName::LogFile, terminal + "/log/a.log", st, terminal));
    EXPECT_EQ("Файл журнала /var/log/a.log" + whose + ": оставлено как есть, запись идёт рядом",
              EntryLine(EntryName::LogFile, "/var/log/a.log", st, ""));
    EXPECT_EQ("Файл ключа или сертификата /etc/qor/k.p12" + whose +
                  ": не используется и оставлено как есть; это ключ " + "пользователя " + UserName(geteuid() + 1) +
                  ": " + "каждый пользователь указывает в настройках свой файл ключа, выданный его терминалу",
              EntryLine(EntryName::KeyFile, "/etc/qor/k.p12", st, ""));
    for (const char* aside : {"/base/qor.db3.older-20261216120000", "/base/qor.db3.older-20261216120000-wal",
                              "/base/qor.db3.older-20261216120000-abcdef-journal",
                              "/log/keep.older-20261216120000-qwerty", "/base/qor.db3.nobody-4242"}) {
        struct stat kept = st;
        kept.st_uid = NobodyId();
        EXPECT_EQ("Файл базы данных " + terminal + aside +
                      " (владелец nobody, права 0644): отложено для проверки "
                      "администратором и не используется",
                  EntryLine(EntryName::Store, terminal + aside, kept, terminal));
    }

    st.st_mode = S_IFREG | 0600;
    st.st_uid = geteuid();
    EXPECT_EQ(EntryLine(EntryName::Store, "/x/qor.db3", st, terminal), "") << "an own store needs no line";
}

// The names a repair sets entries aside to, and an earlier kit's commands
// did, and names only like them.
TEST(ForeignEntry, SetAsideForRootIsKnownByItsNameAlone)
{
    struct stat st = {};
    st.st_mode = S_IFDIR | 0777;
    st.st_uid = NobodyId();
    st.st_ino = 77;
    const struct
    {
        const char* name;
        bool aside;
    } names[] = {
        {"base.older-20261216120000", true},
        {"base.older-20261216120000-abcdef", true},
        {"qor.db3.older-20261216120000-wal", true},
        {"qor.db3.older-20261216120000-abcdef-shm", true},
        {"qor.db3.older-20261216120000-journal", true},
        {"base.nobody-77", true},
        {"base.nobody-77-abcdefgh", true},
        {"base.older-2026121612000", false},
        {"base.older-20261216120000-abcde", false},
        {"base.older-20261216120000-ABCDEF", false},
        {"base.older-20261216120000x", false},
        {".older-20261216120000", false},
        {"base.nobody-78", false},
        {"base.nobody-77-abc", false},
        {"base", false},
    };
    for (const auto& [name, aside] : names) EXPECT_EQ(aside, IsSetAsideForRoot(std::string("/t/") + name, st)) << name;
}

// --- The commands a refusal gives for another user's entry, run as given ---

// The command RepairAdvice gives for the entry at path, a name of kind,
// without its words before it; as nobody, when asNobody is set.
std::string AdvisedCommand(EntryName kind, const std::string& path, bool asNobody)
{
    const auto advice = [&] {
        struct stat st;
        const std::string prefix = "чтобы исправить, выполните: ";
        const std::string said = lstat(path.c_str(), &st) == 0 ? RepairAdvice(kind, path, st) : "";
        return said.compare(0, prefix.size(), prefix) == 0 ? said.substr(prefix.size()) : std::string();
    };
    if (!asNobody) return advice();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "";
    const int status = test_support::RunAsNobody([&] {
        const std::string command = advice();
        return write(pipeFds[1], command.data(), command.size()) == static_cast<ssize_t>(command.size()) ? 0 : 1;
    });
    close(pipeFds[1]);
    std::string command;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) command.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    return status == 0 ? command : "";
}

// The exit status of shell -c command, as root pastes it; -1 when it could
// not run.
int RunShell(const char* shell, const std::string& command)
{
    const pid_t child = fork();
    if (child == 0) {
        execlp(shell, shell, "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// What the command leaves at the entry's name.
enum class Advised
{
    Copied,   // a new file of the kit user's alone with what it held; the entry at the aside name
    SetAside  // nothing; the entry whole at the aside name, for the kit to make its own
};

struct AdviceCase
{
    const char* what;
    bool asNobody;  // the kit runs as nobody (root's entry is then another's), else as root
    std::function<void(const std::string& path, const std::string& beside)> make;
    Advised advised;
};

uid_t DaemonId()
{
    const struct passwd* daemon = getpwnam("daemon");
    return daemon != nullptr ? daemon->pw_uid : 0;
}

const AdviceCase kAdviceCases[] = {
    {"nobody's file, 0600", false, [](const std::string& p, const std::string&) { PlantFile(p, 0600, NobodyId()); },
     Advised::Copied},
    {"nobody's file others may read", false,
     [](const std::string& p, const std::string&) { PlantFile(p, 0644, NobodyId()); }, Advised::Copied},
    {"nobody's link", false,
     [](const std::string& p, const std::string& beside) {
         PlantFile(beside + "/target", 0600, 0);
         ASSERT_EQ(0, symlink((beside + "/target").c_str(), p.c_str()));
         ASSERT_EQ(0, lchown(p.c_str(), NobodyId(), static_cast<gid_t>(-1)));
     },
     Advised::SetAside},
    {"nobody's FIFO", false,
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(0, mkfifo(p.c_str(), 0600));
         ASSERT_EQ(0, lchown(p.c_str(), NobodyId(), static_cast<gid_t>(-1)));
     },
     Advised::SetAside},
    {"nobody's directory", false, [](const std::string& p, const std::string&) { PlantDirectory(p, 0777, NobodyId()); },
     Advised::SetAside},
    {"root's file, 0600", true, [](const std::string& p, const std::string&) { PlantFile(p, 0600, 0); },
     Advised::Copied},
    {"root's file others may write", true, [](const std::string& p, const std::string&) { PlantFile(p, 0666, 0); },
     Advised::Copied},
    {"root's directory others may write", true,
     [](const std::string& p, const std::string&) { PlantDirectory(p, 0777, 0); }, Advised::SetAside},
    {"root's closed directory, with daemon's file in it", true,
     [](const std::string& p, const std::string&) {
         PlantDirectory(p, 0700, 0);
         PlantFile(p + "/daemons", 0600, DaemonId());
     },
     Advised::SetAside},
};

// Run word for word by root, the command a refusal gives for another user's
// entry (or root's, for a kit not root's) puts at the name nothing that user
// could hold open before: a file becomes a new one of the kit user's alone,
// 0600, with what it held, while the entry stays whole at a name that says
// whose it is; anything else is set aside whole, and the kit makes its own.
// Root's directory too, whatever another user's it holds. Every name is
// written so that dash and bash read it alike.
TEST(ForeignEntry, AnothersEntryIsNeverHandedOverByTheCommandItsRefusalGives)
{
    if (!test_support::CanBecomeNobody() || DaemonId() == 0) GTEST_SKIP() << "needs root and the users nobody, daemon";
    // Every name reads the same in dash and bash: control bytes, a
    // windows-1251 name, quotes, a leading dash, printf's own specials.
    const char* const names[] = {"entry",           "it's a name $(id)", "a\nname\x1b", "\xcc\xe0\xe3 \xcd\xee\xe2",
                                 "-dash \"q\" `x`", "per%cent\\back'q\t"};
    for (const std::string name : names) {
        for (const char* shell : {"sh", "bash"}) {
            for (const AdviceCase& row : kAdviceCases) {
                SCOPED_TRACE(std::string(row.what) + ", named " + PrintableName(name) + ", in " + shell);
                CTempDir dir;
                ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
                ASSERT_EQ(0, mkdir((dir / "beside").c_str(), 0755));
                const std::string path = dir / name;
                ASSERT_NO_FATAL_FAILURE(row.make(path, dir / "beside"));
                struct stat before;
                ASSERT_EQ(0, lstat(path.c_str(), &before));
                const uid_t kitUser = row.asNobody ? NobodyId() : 0;
                // Another user's file, held open for writing from before.
                std::unique_ptr<test_support::CHeldForWriting> held;
                if (S_ISREG(before.st_mode) && before.st_uid == NobodyId()) {
                    held = std::make_unique<test_support::CHeldForWriting>(path, false);
                    ASSERT_TRUE(held->Holding());
                }

                const EntryName kind = S_ISDIR(before.st_mode) ? EntryName::TreeDirectory : EntryName::Store;
                const std::string command = AdvisedCommand(kind, path, row.asNobody);
                ASSERT_NE(command, "");
                EXPECT_EQ(std::string::npos, command.find("chown")) << command;
                ASSERT_EQ(0, RunShell(shell, command)) << command;

                const std::string aside = path + "." + UserName(before.st_uid) + "-" +
                                          std::to_string(static_cast<unsigned long long>(before.st_ino));
                struct stat now;
                struct stat kept;
                switch (row.advised) {
                    case Advised::Copied:
                        ASSERT_EQ(0, lstat(path.c_str(), &now));
                        EXPECT_TRUE(S_ISREG(now.st_mode));
                        EXPECT_NE(before.st_ino, now.st_ino);
                        EXPECT_EQ(kitUser, now.st_uid);
                        EXPECT_EQ(0600u, now.st_mode & 07777);
                        EXPECT_EQ(1u, now.st_nlink);
                        EXPECT_EQ(kPlantedText, test_support::ReadFile(path));
                        ASSERT_EQ(0, lstat(aside.c_str(), &kept)) << aside;
                        EXPECT_EQ(before.st_ino, kept.st_ino);
                        EXPECT_EQ(before.st_uid, kept.st_uid);
                        EXPECT_EQ(before.st_mode, kept.st_mode);
                        if (held) {
                            // What the other user writes now goes into its own
                            // file, not the kit's.
                            EXPECT_TRUE(held->Overwrite("emptied and written by nobody"));
                            EXPECT_EQ(kPlantedText, test_support::ReadFile(path));
                            EXPECT_EQ("emptied and written by nobody", test_support::ReadFile(aside));
                        }
                        break;
                    case Advised::SetAside:
                        EXPECT_NE(0, lstat(path.c_str(), &now));
                        ASSERT_EQ(0, lstat(aside.c_str(), &kept)) << aside;
                        EXPECT_EQ(before.st_ino, kept.st_ino);
                        EXPECT_EQ(before.st_uid, kept.st_uid);
                        EXPECT_EQ(before.st_mode, kept.st_mode);
                        if (S_ISDIR(kept.st_mode)) {
                            EXPECT_EQ(kPlantedText, test_support::ReadFile(aside + "/inside"));
                        }
                        if (S_ISLNK(kept.st_mode)) {
                            EXPECT_EQ(kPlantedText, test_support::ReadFile(dir / "beside/target"));
                        }
                        break;
                }
            }
        }
    }
}

// Another register user's key file, whatever it is, is that user's key,
// which that user's settings name: no command copies it for the kit's user
// (daemon's kit would then fail as this one did) or sets it aside. The line
// says whose it is and that each user names its own; root's kit gets the
// same words. Only root's file is handed over (the rows above).
TEST(ForeignEntry, AnotherUsersKeyFileGetsNoCommand)
{
    if (!test_support::CanBecomeNobody() || DaemonId() == 0) GTEST_SKIP() << "needs root and the users nobody, daemon";
    const std::function<void(const std::string&)> keys[] = {
        [](const std::string& p) { PlantFile(p, 0600, DaemonId()); },
        [](const std::string& p) { PlantFile(p, 0400, DaemonId()); },
        [](const std::string& p) {
            PlantFile(p, 0600, DaemonId());
            ASSERT_EQ(0, link(p.c_str(), (p + ".second").c_str()));
        },
        [](const std::string& p) {
            ASSERT_EQ(0, symlink("/etc/hostname", p.c_str()));
            ASSERT_EQ(0, lchown(p.c_str(), DaemonId(), static_cast<gid_t>(-1)));
        },
        [](const std::string& p) { PlantDirectory(p, 0700, DaemonId()); },
    };
    const std::string advice = std::string("это ключ пользователя daemon: ") +
                               "каждый пользователь указывает в настройках свой файл ключа, выданный его терминалу";
    int row = 0;
    for (const auto& make : keys) {
        SCOPED_TRACE(row++);
        CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
        const std::string path = dir / "daemon.p12";
        ASSERT_NO_FATAL_FAILURE(make(path));
        struct stat st;
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        const std::string line = "Файл ключа или сертификата " + path + " (" + OwnerAndMode(st) +
                                 "): не используется и оставлено как есть; " + advice;
        const auto saysWhoseAlone = [&] {
            return RepairAdvice(EntryName::KeyFile, path, st) == advice &&
                   RepairAdvice(EntryName::KeyFile, path, st, "") == advice &&
                   EntryLine(EntryName::KeyFile, path, st, "") == line;
        };
        EXPECT_TRUE(saysWhoseAlone()) << EntryLine(EntryName::KeyFile, path, st, "");
        EXPECT_EQ(0, test_support::RunAsNobody([&] { return saysWhoseAlone() ? 0 : 1; }));
    }
}

// What root runs for a key or CA file group or others may write, by the
// settings table: a key, a secret, is closed whole, a CA file to their
// writes; a user's file with that user's rights, wherever it lies; root's
// with root's only where root's settings chose it, on a way no user but
// root can change. Root's file a user's own settings chose (any file of
// the system, a group's 0664 among them) gets no command, nor does a CA
// file not root's: the line says what to change in the settings, or that
// root sets it aside.
TEST(ForeignEntry, TrustedFileCommandRunsWithItsOwnersRightsForWhomeverChoseIt)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string asNobody = RepairWord(QOR_REPAIR_PROGRAM) + " --as nobody ";
    const auto words = [](EntryName kind, bool chosen) {
        const SettingsRule* rule = SettingsRuleOf(kind);
        return SettingsWords(chosen ? rule->nameAnotherRu : rule->anotherRu, "nobody", "nobody");
    };
    struct Row
    {
        const char* what;
        EntryName kind;
        bool nobodys;        // the file and its directory nobody's, else root's
        bool kitAsNobody;    // the kit runs as nobody, else as root
        mode_t above;        // the directory's mode
        std::string advice;  // "chmod …" ($ the path) for the command, else the words
    };
    const Row rows[] = {
        {"root's key, root's kit", EntryName::KeyFile, false, false, 0755, "chmod go= $"},
        {"root's CA file, root's kit", EntryName::CaFile, false, false, 0755, "chmod go-w $"},
        {"root's key, a user's kit, root's settings", EntryName::KeyFile, false, true, 0755, "chmod go= $"},
        {"root's CA file, a user's kit, root's settings", EntryName::CaFile, false, true, 0755, "chmod go-w $"},
        {"root's key in a directory others may write", EntryName::KeyFile, false, false, 0777, kNoCommandOffRootsWay},
        {"nobody's key in its own directory", EntryName::KeyFile, true, true, 0755, asNobody + "chmod go= $"},
        {"nobody's key its own settings chose", EntryName::UsersKeyFile, true, true, 0755, asNobody + "chmod go= $"},
        {"root's key a user's settings chose", EntryName::UsersKeyFile, false, true, 0755,
         words(EntryName::UsersKeyFile, true)},
        {"root's CA file a user's settings chose", EntryName::UsersCaFile, false, true, 0755,
         words(EntryName::UsersCaFile, true)},
        // A kit trusts a CA file: it must be root's, which no command run
        // with nobody's rights makes it, nor a chown root's: another's
        // text would be trusted.
        {"nobody's CA file in its own directory", EntryName::CaFile, true, true, 0755, words(EntryName::CaFile, false)},
        {"nobody's CA file its own settings chose", EntryName::UsersCaFile, true, true, 0755,
         words(EntryName::UsersCaFile, false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
        const uid_t owner = row.nobodys ? NobodyId() : 0;
        const std::string above = dir / "keys";
        MakeDirectory(above, row.above);
        ASSERT_EQ(0, chown(above.c_str(), owner, static_cast<gid_t>(-1)));
        const std::string path = above + "/k.p12";
        ASSERT_NO_FATAL_FAILURE(PlantFile(path, 0666, owner));
        struct stat st;
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        std::string advice = row.advice;
        const size_t at = advice.find('$');
        if (at != std::string::npos) advice = AdviceToRun(advice.replace(at, 1, path));
        if (!row.kitAsNobody) {
            EXPECT_EQ(advice, RepairAdvice(row.kind, path, st));
            continue;
        }
        EXPECT_EQ(0, test_support::RunAsNobody([&] { return RepairAdvice(row.kind, path, st) == advice ? 0 : 1; }))
            << advice;
    }
}

// A name whose last byte is a newline, which no command substitution keeps:
// the advice says to rename it, and names no command that would act on
// another entry.
TEST(ForeignEntry, NameEndingInANewlineIsToBeRenamed)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    const std::string path = dir / "key\n";
    ASSERT_NO_FATAL_FAILURE(PlantFile(path, 0600, NobodyId()));
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_EQ("", ShellWord(path));
    const std::string advice = RepairAdvice(EntryName::Store, path, st);
    EXPECT_EQ("чтобы исправить, переименуйте его: имя оканчивается переводом строки, и команда его не назовёт", advice);
    const std::string line = EntryLine(EntryName::KeyFile, path, st, "");
    EXPECT_EQ(std::string::npos, line.find('\n')) << line;
}

// A file with other hard links, anyone's, and what stands where the kit
// wants a directory: the command its refusal gives sets it aside whole.
struct SetAsideCase
{
    const char* what;
    bool asNobody;  // the kit runs as nobody (root's entry is then another's), else as root
    EntryName kind;
    mode_t type;  // S_IFREG, S_IFDIR or S_IFIFO
    mode_t mode;
    bool nobodys;  // nobody's entry, else root's
    bool linked;   // a file with another name beside it
};

const SetAsideCase kSetAsideCases[] = {
    {"own store linked elsewhere", false, EntryName::Store, S_IFREG, 0600, false, true},
    {"nobody's store linked elsewhere", false, EntryName::Store, S_IFREG, 0666, true, true},
    {"nobody's closed store linked elsewhere", false, EntryName::Store, S_IFREG, 0600, true, true},
    {"root's store linked elsewhere, for nobody's kit", true, EntryName::Store, S_IFREG, 0644, false, true},
    {"own journal linked elsewhere", false, EntryName::StoreCompanion, S_IFREG, 0600, false, true},
    {"nobody's file where the tree's directory goes", false, EntryName::TreeDirectory, S_IFREG, 0644, true, false},
    {"own file where the tree's directory goes", false, EntryName::TreeDirectory, S_IFREG, 0600, false, false},
    {"nobody's directory in the tree", false, EntryName::TreeDirectory, S_IFDIR, 0777, true, false},
    {"own FIFO at the store's name", false, EntryName::Store, S_IFIFO, 0600, false, false},
};

// The row's entry at path, with its other name at other when linked.
void MakeSetAsideEntry(const SetAsideCase& row, const std::string& path, const std::string& other)
{
    const uid_t owner = row.nobodys ? NobodyId() : 0;
    if (row.type == S_IFDIR) {
        PlantDirectory(path, row.mode, owner);
    } else if (row.type == S_IFIFO) {
        ASSERT_EQ(0, mkfifo(path.c_str(), row.mode));
    } else {
        PlantFile(path, row.mode, owner);
    }
    if (row.linked) {
        ASSERT_EQ(0, link(path.c_str(), other.c_str()));
    }
}

// The aside name a set-aside command names: the word after the entry's.
std::string AsideNamed(const std::string& command, const std::string& path)
{
    const std::string head = command.substr(0, 6) + path + " ";
    if (command.compare(0, head.size(), head) != 0) return "";
    const size_t end = command.find(' ', head.size());
    return command.substr(head.size(), end == std::string::npos ? std::string::npos : end - head.size());
}

// Run word for word by root, the command neither copies nor changes a file
// another name links to (that name may be another terminal's store, whose
// rows would then be sent twice, or another user's file), nor gives a file
// a directory's place: it is set aside whole, its other name keeps it, and
// the kit makes its own at the name. The aside name is the one that says
// whose it was and its inode; where another user made an entry at that name
// first, so that the command would fail at every start, a free one beside
// it, and the entry made there stays as it was.
TEST(ForeignEntry, CommandSetsAsideWholeWhatItMustNotCopyToAFreeName)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    for (const bool taken : {false, true}) {
        for (const SetAsideCase& row : kSetAsideCases) {
            SCOPED_TRACE(std::string(row.what) + (taken ? ", its aside name taken" : ""));
            CTempDir dir;
            ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
            ASSERT_EQ(0, mkdir((dir / "beside").c_str(), 0755));
            const std::string path = dir / "entry";
            const std::string other = dir / "beside/other";
            ASSERT_NO_FATAL_FAILURE(MakeSetAsideEntry(row, path, other));
            struct stat before;
            ASSERT_EQ(0, lstat(path.c_str(), &before));
            const std::string stable = path + "." + UserName(before.st_uid) + "-" +
                                       std::to_string(static_cast<unsigned long long>(before.st_ino));
            if (taken) {
                ASSERT_NO_FATAL_FAILURE(PlantDirectory(stable, 0755, NobodyId()));
            }

            // The line names how many names a file has.
            const std::string line = EntryLine(row.kind, path, before, "");
            if (row.linked) {
                EXPECT_NE(std::string::npos, line.find(", жёстких ссылок: 2)")) << line;
            }
            const std::string command = AdvisedCommand(row.kind, path, row.asNobody);
            const std::string aside = AsideNamed(command, path);
            ASSERT_NE("", aside) << command;
            EXPECT_EQ(taken, aside != stable) << command;
            EXPECT_EQ(0u, aside.find(stable)) << command;
            // Named again the same until it is run, where its name is free.
            if (!taken) {
                EXPECT_EQ(command, AdvisedCommand(row.kind, path, row.asNobody));
            }
            // Its words, but the aside name, whose random letters may spell any.
            std::istringstream words(command);
            std::vector<std::string> said;
            for (std::string word; words >> word;)
                if (word != aside) said.push_back(word);
            for (const char* changing : {"install", "cp", "chmod", "chown"})
                EXPECT_EQ(said.end(), std::find(said.begin(), said.end(), changing)) << command;
            for (size_t at = 0; at + 1 < said.size(); ++at)
                EXPECT_FALSE(said[at] == "mv" && said[at + 1] == path) << command;
            ASSERT_EQ(0, RunShell("sh", command)) << command;

            struct stat now;
            EXPECT_NE(0, lstat(path.c_str(), &now)) << "the name is the kit's to make anew";
            struct stat kept;
            ASSERT_EQ(0, lstat(aside.c_str(), &kept)) << aside;
            EXPECT_EQ(before.st_ino, kept.st_ino);
            EXPECT_EQ(before.st_uid, kept.st_uid);
            EXPECT_EQ(before.st_mode, kept.st_mode);
            // Where it stands now, no command moves it on again.
            EXPECT_EQ("", AdvisedCommand(row.kind, aside, row.asNobody));
            if (S_ISREG(kept.st_mode)) {
                EXPECT_EQ(kPlantedText, test_support::ReadFile(aside));
            }
            if (S_ISDIR(kept.st_mode)) {
                EXPECT_EQ(kPlantedText, test_support::ReadFile(aside + "/inside"));
            }
            if (row.linked) {
                ASSERT_EQ(0, lstat(other.c_str(), &kept));
                EXPECT_EQ(before.st_ino, kept.st_ino);
                EXPECT_EQ(kPlantedText, test_support::ReadFile(other));
            }
            if (taken) {
                ASSERT_EQ(0, lstat(stable.c_str(), &kept));
                EXPECT_TRUE(S_ISDIR(kept.st_mode));
                EXPECT_EQ(NobodyId(), kept.st_uid);
                EXPECT_EQ(kPlantedText, test_support::ReadFile(stable + "/inside"));
            }
        }
    }
}

// Another user's file with one link is still copied for the kit: where
// that user made an entry at the aside name first, the command names a free
// one beside it, and leads to the copy all the same.
TEST(ForeignEntry, CopyCommandNamesAFreeAsideNameWhenAnotherUserTookIt)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string path = dir / "qor.db3";
    ASSERT_NO_FATAL_FAILURE(PlantFile(path, 0644, NobodyId()));
    struct stat before;
    ASSERT_EQ(0, lstat(path.c_str(), &before));
    const std::string stable = path + ".nobody-" + std::to_string(static_cast<unsigned long long>(before.st_ino));
    ASSERT_NO_FATAL_FAILURE(PlantDirectory(stable, 0755, NobodyId()));
    const std::string command = AdvisedCommand(EntryName::Store, path, false);
    const std::string aside = AsideNamed(command, path);
    ASSERT_NE("", aside) << command;
    EXPECT_NE(stable, aside) << command;
    EXPECT_EQ(0u, aside.find(stable + "-")) << command;
    ASSERT_EQ(0, RunShell("sh", command)) << command;
    struct stat now;
    ASSERT_EQ(0, lstat(path.c_str(), &now));
    EXPECT_NE(before.st_ino, now.st_ino);
    EXPECT_EQ(0u, now.st_uid);
    EXPECT_EQ(0600u, now.st_mode & 07777);
    EXPECT_EQ(kPlantedText, test_support::ReadFile(path));
    ASSERT_EQ(0, lstat(aside.c_str(), &now));
    EXPECT_EQ(before.st_ino, now.st_ino);
    EXPECT_EQ(kPlantedText, test_support::ReadFile(stable + "/inside"));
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
        {"/a/it's", "'/a/it'\\''s'"},
        // printf reads the escapes back in dash and bash alike.
        {"/a/b\nc", "\"$(printf -- '/a/b\\012c')\""},
        {"/a/it's%\x1b", "\"$(printf -- '/a/it\\047s\\045\\033')\""},
        {"/a/back\\slash\x1b", "\"$(printf -- '/a/back\\134slash\\033')\""},
        {"/a/\xcc\xe0\xe3", "\"$(printf -- '/a/\\314\\340\\343')\""},
        {"/a/$(id)", "'/a/$(id)'"},
        // Command substitution drops a last newline: no word for it.
        {"/a/b\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShellWord(c.path), c.word) << c.path;
}

}  // namespace
