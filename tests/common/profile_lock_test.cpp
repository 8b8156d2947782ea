#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "common/kit_entry.h"
#include "common/user_name.h"
#include "support/AsNobody.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ThreadLocale.h"
#include "support/Watchdog.h"
#include "common/linux/ProfileLock.h"
#include "common/repair_command.h"

namespace {
// What runs when this process reaches one of the profile lock's named
// points, if anything (CAtPoint).
std::function<void(const char*)> g_atPoint;
}  // namespace

// The test builds' profile lock calls this at its named points (weak there).
extern "C" void qor_kill_point(const char* name)
{
    if (g_atPoint) g_atPoint(name);
}

namespace {
using test_support::CLogCapture;
using test_support::CTempDir;
using test_support::kErr;
using test_support::kWar;
using test_support::NobodyId;


bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Runs action the first time this process reaches the profile lock's point
// name, between two of its steps; disarmed when it goes, whatever happened.
class CAtPoint
{
public:
    CAtPoint(std::string name, std::function<void()> action) : m_name(std::move(name)), m_action(std::move(action))
    {
        g_atPoint = [this](const char* reached) {
            if (m_ran || m_name != reached) return;
            m_ran = true;
            m_action();
        };
    }
    ~CAtPoint() { g_atPoint = nullptr; }
    CAtPoint(const CAtPoint&) = delete;
    CAtPoint& operator=(const CAtPoint&) = delete;

    bool Ran() const { return m_ran; }

private:
    std::string m_name;
    std::function<void()> m_action;
    bool m_ran = false;
};

// The point where a process has its turn at the lock file and looks at it.
const char kInTurn[] = "profile lock: in turn";

// A second process that takes the lock, at once or when asked ('l'), says
// so, and then does what the parent asks: 'u' unlock and report, 'x' exit
// holding the lock, 'p' stop its next lock where it has its turn, saying
// 'P' there and going on when told ('g').
class CHolder
{
public:
    explicit CHolder(const std::string& directory, bool lockAtOnce = true)
    {
        if (pipe(m_toChild) != 0 || pipe(m_toParent) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            close(m_toChild[1]);
            close(m_toParent[0]);
            CProfileLock lock;
            const auto take = [&] { Send(m_toParent[1], lock.Lock(directory.c_str()) ? 'L' : 'F'); };
            std::unique_ptr<CAtPoint> pause;
            if (lockAtOnce) take();
            char command = 0;
            while (read(m_toChild[0], &command, 1) == 1) {
                if (command == 'l') {
                    take();
                } else if (command == 'u') {
                    lock.Unlock();
                    Send(m_toParent[1], 'U');
                } else if (command == 'x') {
                    _exit(0);  // the lock ends with the process; the file stays
                } else if (command == 'p') {
                    pause = std::make_unique<CAtPoint>(kInTurn, [&] {
                        Send(m_toParent[1], 'P');
                        char go = 0;
                        if (read(m_toChild[0], &go, 1) != 1) _exit(1);
                    });
                }
            }
            _exit(1);
        }
        close(m_toChild[0]);
        close(m_toParent[1]);
    }
    ~CHolder()
    {
        Ask('x');
        close(m_toChild[1]);
        close(m_toParent[0]);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    char Answer()
    {
        char answer = 0;
        return read(m_toParent[0], &answer, 1) == 1 ? answer : 0;
    }
    void Ask(char command) { Send(m_toChild[1], command); }
    pid_t Pid() const { return m_pid; }

private:
    static void Send(int fd, char c)
    {
        if (write(fd, &c, 1) != 1) _exit(2);
    }

    int m_toChild[2];
    int m_toParent[2];
    pid_t m_pid;
};

TEST(ProfileLock, LockCreatesFileAndUnlockRemovesIt)
{
    CTempDir dir;
    const std::string file = dir / "this_profile_locked";
    {
        CProfileLock lock;
        {
            const test_support::CUmask mask(077);
            ASSERT_TRUE(lock.Lock(dir.Path().c_str()));
        }
        struct stat info;
        ASSERT_EQ(0, stat(file.c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 07777);
        lock.Unlock();
        EXPECT_FALSE(Exists(file));
        lock.Unlock();  // nothing held any more

        // With a trailing '/' it is the same file, named with one '/'.
        ASSERT_TRUE(lock.Lock((dir.Path() + "/").c_str()));
        EXPECT_TRUE(Exists(file));
    }
    EXPECT_FALSE(Exists(file));  // the destructor unlocks
}

TEST(ProfileLock, UnlockWithoutLockDoesNothing)
{
    CLogCapture capture;
    CProfileLock lock;
    lock.Unlock();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(ProfileLock, HeldByAnotherProcess)
{
    CTempDir dir;
    const std::string file = dir / "this_profile_locked";
    CHolder holder(dir.Path());
    ASSERT_EQ('L', holder.Answer());

    CLogCapture capture;
    CProfileLock lock;
    EXPECT_FALSE(lock.Lock(dir.Path().c_str()));
    const std::vector<std::string> errors = capture.TextsAt(kErr);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("error on lock file : " + file + "(" + strerror(EAGAIN) + "), блокировку держит процесс " +
                  std::to_string(holder.Pid()),
              errors[0]);
    lock.Unlock();  // holds nothing: must not remove the other process's file
    EXPECT_TRUE(Exists(file));

    holder.Ask('u');
    ASSERT_EQ('U', holder.Answer());
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(lock.Lock(dir.Path().c_str()));
    EXPECT_EQ(1u, capture.TextsAt(kErr).size());
}

TEST(ProfileLock, LockEndsWithTheHoldingProcess)
{
    CTempDir dir;
    {
        CHolder holder(dir.Path());
        ASSERT_EQ('L', holder.Answer());
    }  // exits holding the lock
    EXPECT_TRUE(Exists(dir / "this_profile_locked"));
    CProfileLock lock;
    EXPECT_TRUE(lock.Lock(dir.Path().c_str()));
}

TEST(ProfileLock, MissingDirectoryIsLogged)
{
    CTempDir dir;
    const std::string missing = dir / "none";
    CLogCapture capture;
    CProfileLock lock;
    EXPECT_FALSE(lock.Lock(missing.c_str()));
    const std::vector<std::string> errors = capture.TextsAt(kErr);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("error on open lock file : " + missing + "/this_profile_locked(" + strerror(ENOENT) + ")", errors[0]);
}

// The lines are UTF-8 in the tool's KOI8-R locale and in a host's
// Windows-1251 one: the system's reason in them reads as Russian.
class ProfileLockLocale : public testing::TestWithParam<const char*>
{};

TEST_P(ProfileLockLocale, FailureLinesReadInUtf8)
{
    const test_support::CThreadLocale locale(GetParam());
    ASSERT_TRUE(locale.Made()) << GetParam();
    CTempDir dir;
    const std::string missing = dir / "none";
    CHolder holder(dir.Path());
    ASSERT_EQ('L', holder.Answer());
    CLogCapture capture;
    CProfileLock lock;
    EXPECT_FALSE(lock.Lock(missing.c_str()));
    EXPECT_FALSE(lock.Lock(dir.Path().c_str()));
    const std::vector<std::string> errors = capture.TextsAt(kErr);
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ("error on open lock file : " + missing + "/this_profile_locked(Нет такого файла или каталога)",
              errors[0]);
    EXPECT_EQ("error on lock file : " + (dir / "this_profile_locked") +
                  "(Ресурс временно недоступен), блокировку держит процесс " + std::to_string(holder.Pid()),
              errors[1]);
}

INSTANTIATE_TEST_SUITE_P(Locales, ProfileLockLocale,
                         testing::Values(test_support::kToolLocale, test_support::kHostLocale));

// A link at the lock file's name holds nothing: it is removed, never
// followed, and the lock taken on a file of the kit's own.
TEST(ProfileLock, PlantedLinkIsNotFollowed)
{
    CTempDir dir;
    const std::string target = dir / "target";
    const std::string lockFile = dir / "this_profile_locked";
    ASSERT_EQ(0, symlink(target.c_str(), lockFile.c_str()));
    CLogCapture capture;
    CProfileLock lock;
    EXPECT_TRUE(lock.Lock(dir.Path().c_str())) << capture.All();
    EXPECT_FALSE(Exists(target));
    struct stat now;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_EQ(1, capture.Count("Файл блокировки профиля " + lockFile + " удалён: символическая ссылка", kWar))
        << capture.All();
}

// Something another user, or the kit's own, put where the lock file goes,
// leading to the file victim.
struct LockPlant
{
    const char* name;
    std::function<int(const std::string& victim, const std::string& lockFile)> plant;
    bool victimOfNobody;
    // Whether root removes what was planted and locks a file of its own,
    // rather than refuse it.
    bool replaced;
    // Why, in the WAR line that says it was removed or the ERR line that
    // refuses it, before the owner and mode.
    const char* reason;
};

void PrintTo(const LockPlant& planted, std::ostream* out)
{
    *out << planted.name;
}

class PlantedLockFile : public ::testing::TestWithParam<LockPlant>
{};

// Run as root, as the kit is at many sites: the file planted leads nowhere,
// whether root takes the lock or refuses it.
TEST_P(PlantedLockFile, LeavesItsTargetUnchanged)
{
    const LockPlant& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    const std::string victim = dir.Write("victim", "victim text");
    const std::string lockFile = dir / "this_profile_locked";
    ASSERT_EQ(0, chmod(victim.c_str(), 0600));
    const uid_t victimOwner = row.victimOfNobody ? NobodyId() : geteuid();
    ASSERT_EQ(0, chown(victim.c_str(), victimOwner, static_cast<gid_t>(-1)));
    const int kept = open(victim.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(-1, kept);
    ASSERT_EQ(0, row.plant(victim, lockFile));
    struct stat planted;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &planted));
    const std::string why = row.reason + std::string(" (владелец ") + UserName(planted.st_uid) + ", права 0";

    CLogCapture capture;
    CProfileLock lock;
    const bool locked = lock.Lock(dir.Path().c_str());

    struct stat target;
    ASSERT_EQ(0, fstat(kept, &target));
    char text[32] = {};
    EXPECT_EQ(11, pread(kept, text, sizeof text, 0));
    close(kept);
    EXPECT_STREQ("victim text", text);
    EXPECT_EQ(0600u, target.st_mode & 07777);
    EXPECT_EQ(victimOwner, target.st_uid);
    struct stat now;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    const std::vector<std::string> errors = capture.TextsAt(kErr);
    if (row.replaced) {
        EXPECT_TRUE(locked) << capture.All();
        EXPECT_TRUE(S_ISREG(now.st_mode));
        EXPECT_EQ(1u, now.st_nlink);
        EXPECT_EQ(geteuid(), now.st_uid);
        EXPECT_EQ(0600u, now.st_mode & 07777);
        EXPECT_NE(target.st_ino, now.st_ino);
        EXPECT_TRUE(errors.empty()) << capture.All();
        EXPECT_EQ(1, capture.Count("Файл блокировки профиля " + lockFile + " удалён: " + why, kWar)) << capture.All();
        return;
    }
    EXPECT_FALSE(locked);
    EXPECT_EQ(planted.st_ino, now.st_ino);
    ASSERT_EQ(1u, errors.size()) << capture.All();
    EXPECT_EQ(0u, errors[0].find("error on open lock file : " + lockFile + "(" + why)) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Common, PlantedLockFile,
    ::testing::Values(LockPlant{"LinkOfAnotherUser",
                                [](const std::string& victim, const std::string& lockFile) {
                                    return symlink(victim.c_str(), lockFile.c_str()) |
                                           lchown(lockFile.c_str(), NobodyId(), static_cast<gid_t>(-1));
                                },
                                true, true, "символическая ссылка"},
                      // Made by root alone: root's file linked where the lock file goes
                      // is not written through, only its name there removed.
                      LockPlant{"HardLinkToOwnFile",
                                [](const std::string& victim, const std::string& lockFile) {
                                    return link(victim.c_str(), lockFile.c_str());
                                },
                                false, true, "у файла несколько жёстких ссылок"},
                      LockPlant{"HardLinkToAnotherUsersFile",
                                [](const std::string& victim, const std::string& lockFile) {
                                    return link(victim.c_str(), lockFile.c_str());
                                },
                                true, true, "у файла несколько жёстких ссылок"},
                      LockPlant{"AnotherUsersFile",
                                [](const std::string& victim, const std::string& lockFile) {
                                    return rename(victim.c_str(), lockFile.c_str());
                                },
                                true, true, "принадлежит другому пользователю"},
                      // Root removes no directory of another user's with what it holds.
                      LockPlant{"AnotherUsersDirectoryWithAFile",
                                [](const std::string&, const std::string& lockFile) {
                                    const std::string inside = lockFile + "/inside";
                                    return mkdir(lockFile.c_str(), 0755) | chmod(lockFile.c_str(), 0755) |
                                           close(open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)) |
                                           lchown(inside.c_str(), NobodyId(), static_cast<gid_t>(-1)) |
                                           lchown(lockFile.c_str(), NobodyId(), static_cast<gid_t>(-1));
                                },
                                true, false, "не обычный файл"}),
    [](const ::testing::TestParamInfo<LockPlant>& info) { return std::string(info.param.name); });

// The kit run by a user other than root cannot remove another user's lock
// file from the sticky directory: it refuses it, naming its owner and mode,
// rather than lock a file that user may rename away.
TEST(ProfileLock, AnotherUsersFileIsRefusedWhenNotRoot)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    const std::string lockFile = dir.Write("this_profile_locked", "");
    const uid_t other = NobodyId() - 1;
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));
    ASSERT_EQ(0, chown(lockFile.c_str(), other, static_cast<gid_t>(-1)));
    EXPECT_EQ(0, test_support::RunAsNobody([&] {
                  // The repair of the terminal, for the kit's user.
                  const std::string expected = "error on open lock file : " + lockFile +
                                               "(принадлежит другому пользователю (владелец " + UserName(other) +
                                               ", права 0666)); " + RepairAdviceFor(dir.Path());
                  CLogCapture capture;
                  CProfileLock lock;
                  if (lock.Lock(dir.Path().c_str())) return 1;
                  return capture.TextsAt(kErr) == std::vector<std::string>{expected} ? 0 : 2;
              }));
    struct stat info;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &info));
    EXPECT_EQ(other, info.st_uid);
}

// An earlier kit's run that ended uncleanly left the lock file, root's and
// writable by all, and another user links it into a directory of its own:
// while a process holds it, the lock is refused naming that process; once
// none does, root removes the name and locks a file of its own. The other
// user's link keeps the old file.
TEST(ProfileLock, LockFileLinkedByAnotherUserIsMadeAnewOnceUnheld)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    CTempDir others;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    ASSERT_EQ(0, chmod(others.Path().c_str(), 0755));
    ASSERT_EQ(0, chown(others.Path().c_str(), NobodyId(), static_cast<gid_t>(-1)));
    const std::string lockFile = dir / "this_profile_locked";
    const std::string linked = others / "kept";
    CLogCapture capture;
    CProfileLock lock;
    struct stat left;
    {
        CHolder holder(dir.Path());
        ASSERT_EQ('L', holder.Answer());
        ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));  // as an earlier kit made it
        ASSERT_EQ(0, test_support::RunAsNobody([&] { return link(lockFile.c_str(), linked.c_str()); }));
        EXPECT_FALSE(lock.Lock(dir.Path().c_str()));
        EXPECT_EQ((std::vector<std::string>{"error on lock file : " + lockFile + "(" + strerror(EAGAIN) +
                                            "), блокировку держит процесс " + std::to_string(holder.Pid())}),
                  capture.TextsAt(kErr));
        ASSERT_EQ(0, lstat(lockFile.c_str(), &left));
    }  // ends holding the lock

    capture.Clear();
    EXPECT_TRUE(lock.Lock(dir.Path().c_str())) << capture.All();
    EXPECT_EQ(
        1, capture.Count("Файл блокировки профиля " + lockFile +
                             " удалён: у файла несколько жёстких ссылок (владелец root, права 0666, жёстких ссылок: 2)",
                         kWar))
        << capture.All();
    EXPECT_TRUE(capture.TextsAt(kErr).empty()) << capture.All();
    struct stat now, theirs;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    ASSERT_EQ(0, lstat(linked.c_str(), &theirs));
    EXPECT_NE(left.st_ino, now.st_ino);
    EXPECT_EQ(1u, now.st_nlink);
    EXPECT_EQ(0600u, now.st_mode & 07777);
    EXPECT_EQ(left.st_ino, theirs.st_ino);
    EXPECT_EQ(1u, theirs.st_nlink);
}

// The process another process sees holding file's lock, or 0.
pid_t HolderSeenFromAnotherProcess(const std::string& file)
{
    int answer[2];
    if (pipe(answer) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        struct flock held = {};
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || fcntl(fd, F_GETLK, &held) != 0 || held.l_type == F_UNLCK) held.l_pid = 0;
        _exit(write(answer[1], &held.l_pid, sizeof held.l_pid) == sizeof held.l_pid ? 0 : 1);
    }
    close(answer[1]);
    pid_t holder = 0;
    if (child < 0 || read(answer[0], &holder, sizeof holder) != sizeof holder) holder = 0;
    close(answer[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return holder;
}

// An earlier kit's lock file, root's and open to all, in a directory every
// user may write; with linked, nobody has also linked it into a directory
// of its own.
struct CEarlierLockFile
{
    CTempDir dir;
    CTempDir others;
    std::string lockFile = dir / "this_profile_locked";
    std::string linked = others / "kept";

    explicit CEarlierLockFile(bool linkedByNobody)
    {
        EXPECT_EQ(0, chmod(dir.Path().c_str(), 01777));
        EXPECT_EQ(0, chown(others.Path().c_str(), NobodyId(), static_cast<gid_t>(-1)));
        EXPECT_EQ(0, close(creat(lockFile.c_str(), 0666)));
        EXPECT_EQ(0, chmod(lockFile.c_str(), 0666));
        if (linkedByNobody) {
            EXPECT_EQ(0, test_support::RunAsNobody([&] { return link(lockFile.c_str(), linked.c_str()); }));
        }
    }
};

// The kit took a lock file of its own in place of the earlier one, whose
// inode was old: this process holds a new 0600 file of its user's with one
// link, the one WAR line says why the old name was removed, and a link of
// nobody's keeps the old inode.
void ExpectTakenOver(const CEarlierLockFile& earlier, const struct stat& old, const CLogCapture& capture,
                     const std::string& why, bool linked)
{
    struct stat now;
    ASSERT_EQ(0, lstat(earlier.lockFile.c_str(), &now));
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_NE(old.st_ino, now.st_ino);
    EXPECT_EQ(0600u, now.st_mode & 07777);
    EXPECT_EQ(geteuid(), now.st_uid);
    EXPECT_EQ(1u, now.st_nlink);
    EXPECT_EQ(getpid(), HolderSeenFromAnotherProcess(earlier.lockFile));
    EXPECT_EQ((std::vector<std::string>{"Файл блокировки профиля " + earlier.lockFile + " удалён: " + why}),
              capture.TextsAt(kWar));
    EXPECT_TRUE(capture.TextsAt(kErr).empty()) << capture.All();
    if (linked) {
        struct stat theirs;
        ASSERT_EQ(0, lstat(earlier.linked.c_str(), &theirs));
        EXPECT_EQ(old.st_ino, theirs.st_ino);
    }
}

struct HeldEarlierFile
{
    const char* name;
    bool byNobody;
    // Whether nobody also linked the file into a directory of its own.
    bool linked;
};

void PrintTo(const HeldEarlierFile& row, std::ostream* out)
{
    *out << row.name;
}

class HeldLockFileOfAnEarlierKit : public ::testing::TestWithParam<HeldEarlierFile>
{};

// An earlier kit left its lock file root's and open to all; a process
// opened it and holds its lock, and another user may have linked it into a
// directory of its own as well. Held by another user's process it is no
// kit's lock: root's kit removes its name, with a WAR line naming that
// process and its user, and locks a file of its own (the link keeps the old
// one). Held by a process of root's own it may be a live kit: refused, as
// always.
TEST_P(HeldLockFileOfAnEarlierKit, StopsTheKitOnlyWhenItsOwnUserHoldsIt)
{
    const HeldEarlierFile& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const CEarlierLockFile earlier(row.linked);
    ASSERT_FALSE(HasFailure());
    const std::string& lockFile = earlier.lockFile;
    struct stat old;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &old));
    test_support::CFileLockHolder holder(lockFile, row.byNobody);
    ASSERT_TRUE(holder.Holding());

    CLogCapture capture;
    CProfileLock lock;
    const bool locked = lock.Lock(earlier.dir.Path().c_str());
    struct stat now;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    if (!row.byNobody) {
        EXPECT_FALSE(locked);
        EXPECT_EQ(old.st_ino, now.st_ino);
        EXPECT_EQ((std::vector<std::string>{"error on lock file : " + lockFile + "(" + strerror(EAGAIN) +
                                            "), блокировку держит процесс " + std::to_string(holder.Pid())}),
                  capture.TextsAt(kErr));
        EXPECT_TRUE(capture.TextsAt(kWar).empty()) << capture.All();
        return;
    }
    ASSERT_TRUE(locked) << capture.All();
    const std::string why =
        std::string(row.linked ? "у файла несколько жёстких ссылок (владелец root, права 0666, жёстких ссылок: 2), "
                               : "") +
        "блокировку держит процесс " + std::to_string(holder.Pid()) + " другого пользователя nobody";
    ExpectTakenOver(earlier, old, capture, why, row.linked);
}

INSTANTIATE_TEST_SUITE_P(Common, HeldLockFileOfAnEarlierKit,
                         ::testing::Values(HeldEarlierFile{"ByAnotherUser", true, false},
                                           HeldEarlierFile{"ByAnotherUserAndLinked", true, true},
                                           HeldEarlierFile{"ByTheKitsOwnUser", false, false},
                                           HeldEarlierFile{"ByTheKitsOwnUserAndLinked", false, true}),
                         [](const ::testing::TestParamInfo<HeldEarlierFile>& info) {
                             return std::string(info.param.name);
                         });

// What a WAR line says of a lock of an open file description.
const char kOpenFileLock[] = "блокировку держит открытый файл (OFD), а не процесс: держателя не назвать";

struct OpenFileLock
{
    const char* name;
    bool byNobody;
    // Whether nobody first links the file into a directory of its own, and
    // locks it through that name.
    bool linked;
    // Whether the file was narrowed after it was opened, as a start of the
    // kit's that ended uncleanly leaves it: the descriptor still works.
    bool narrowed;
};

void PrintTo(const OpenFileLock& row, std::ostream* out)
{
    *out << row.name;
}

class OpenFileLockOnTheLockFile : public ::testing::TestWithParam<OpenFileLock>
{};

// An earlier kit left its lock file root's and open to all; a process opened
// it and holds a lock of the open file description on it (F_OFD_SETLK),
// perhaps through a link of its own. The kit only ever takes lockf's locks,
// so whoever holds that one holds no kit's: the kit removes the file's name,
// with a WAR line that says no holder can be named, and locks a file of its
// own (the link keeps the old one). No user keeps every start out that way.
TEST_P(OpenFileLockOnTheLockFile, KeepsNoStartOut)
{
    const OpenFileLock& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const CEarlierLockFile earlier(row.linked);
    ASSERT_FALSE(HasFailure());
    const std::string& lockFile = earlier.lockFile;
    test_support::CFileLockHolder holder(row.linked ? earlier.linked : lockFile, row.byNobody,
                                         test_support::FileLock::OpenFile);
    ASSERT_TRUE(holder.Holding());
    if (row.narrowed) {
        ASSERT_EQ(0, chmod(lockFile.c_str(), 0600));
    }
    struct stat old;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &old));

    CLogCapture capture;
    CProfileLock lock;
    ASSERT_TRUE(lock.Lock(earlier.dir.Path().c_str())) << capture.All();
    const std::string why =
        std::string(row.linked ? "у файла несколько жёстких ссылок (владелец root, права 0" : "") +
        (row.linked ? (row.narrowed ? "600, жёстких ссылок: 2), " : "666, жёстких ссылок: 2), ") : "") + kOpenFileLock;
    ExpectTakenOver(earlier, old, capture, why, row.linked);
}

INSTANTIATE_TEST_SUITE_P(
    Common, OpenFileLockOnTheLockFile,
    ::testing::Values(OpenFileLock{"ByAnotherUser", true, false, false},
                      OpenFileLock{"ByAnotherUserAfterTheNarrowing", true, false, true},
                      OpenFileLock{"ByAnotherUserThroughItsLink", true, true, false},
                      OpenFileLock{"ByAnotherUserThroughItsLinkAfterTheNarrowing", true, true, true},
                      OpenFileLock{"ByTheKitsOwnUser", false, false, false}),
    [](const ::testing::TestParamInfo<OpenFileLock>& info) { return std::string(info.param.name); });

// The kit runs in a PID namespace of its own, so the system cannot name the
// process of another user that holds the lock: that process may be a kit,
// and the lock is refused as ever, saying why no holder is named.
TEST(ProfileLock, HolderTheSystemCannotNameStopsTheKit)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    const std::string lockFile = dir / "this_profile_locked";
    ASSERT_EQ(0, close(creat(lockFile.c_str(), 0666)));
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));
    struct stat old;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &old));
    const test_support::CFileLockHolder holder(lockFile, true);
    ASSERT_TRUE(holder.Holding());
    const std::string refused = "error on lock file : " + lockFile + "(" + strerror(EAGAIN) +
                                "), держатель блокировки не назван: он в другом пространстве имён процессов (PID "
                                "namespace)";

    // 3: no PID namespace of its own here; 0: refused with that line alone.
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWPID) != 0) _exit(3);
        const pid_t kit = fork();
        if (kit == 0) {
            CLogCapture capture;
            CProfileLock lock;
            if (lock.Lock(dir.Path().c_str())) _exit(1);
            _exit(capture.TextsAt(kErr) == std::vector<std::string>{refused} && capture.TextsAt(kWar).empty() ? 0 : 2);
        }
        int status = 0;
        _exit(kit > 0 && waitpid(kit, &status, 0) == kit && WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot make a PID namespace here";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: locked, 2: other lines";
    struct stat now;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    EXPECT_EQ(old.st_ino, now.st_ino);
}

// The lock file, made anew or left open to all by an earlier kit, is the
// kit's own user's alone once locked, even in a directory every user may
// write: another user can neither open it, to hold its lock while the kit
// is not running, nor hard-link it to a name where the kit would later take
// it for a file of its own.
class LockFileOfAnEarlierKit : public ::testing::TestWithParam<mode_t>
{};

TEST_P(LockFileOfAnEarlierKit, IsClosedToOtherUsers)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    CTempDir others;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    ASSERT_EQ(0, chmod(others.Path().c_str(), 0777));
    const std::string lockFile = dir / "this_profile_locked";
    if (GetParam() != 0) {
        ASSERT_EQ(0, close(creat(lockFile.c_str(), GetParam())));
        ASSERT_EQ(0, chmod(lockFile.c_str(), GetParam()));
    }
    CProfileLock lock;
    {
        const test_support::CUmask mask(0);
        ASSERT_TRUE(lock.Lock(dir.Path().c_str()));
    }
    struct stat info;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    // Without the kernel's hard-link protection any user may link any file
    // it can reach, whatever its mode.
    const bool linksProtected = test_support::ReadFile("/proc/sys/fs/protected_hardlinks") == "1\n";
    const std::string linked = others / "261214.kit.log";
    EXPECT_EQ(0, test_support::RunAsNobody([&] {
                  const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
                  if (fd >= 0) close(fd);
                  const bool linkedIt = linksProtected && link(lockFile.c_str(), linked.c_str()) == 0;
                  return (fd >= 0 ? 1 : 0) | (linkedIt ? 2 : 0);
              }));
    if (linksProtected) {
        EXPECT_FALSE(Exists(linked));
    }
}

INSTANTIATE_TEST_SUITE_P(Common, LockFileOfAnEarlierKit, ::testing::Values(mode_t{0}, mode_t{0666}, mode_t{0644}),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return info.param == 0
                                        ? std::string("MadeAnew")
                                        : "Mode0" + std::to_string(info.param / 64) +
                                              std::to_string(info.param / 8 % 8) + std::to_string(info.param % 8);
                         });

// Two objects of one process lock the same directory, as two kits of one
// host on one terminal: the lock is the process's, so the first to unlock
// leaves it held for the second, and only the last removes the file.
TEST(ProfileLock, SecondLockInOneProcessSharesTheFirst)
{
    CTempDir dir;
    const std::string lockFile = dir / "this_profile_locked";
    CHolder other(dir.Path(), false);
    CProfileLock first;
    CProfileLock second;
    ASSERT_TRUE(first.Lock(dir.Path().c_str()));
    ASSERT_TRUE(second.Lock((dir.Path() + "/").c_str()));

    first.Unlock();
    EXPECT_TRUE(Exists(lockFile));
    other.Ask('l');
    EXPECT_EQ('F', other.Answer());

    second.Unlock();
    EXPECT_FALSE(Exists(lockFile));
    other.Ask('l');
    EXPECT_EQ('L', other.Answer());
    CProfileLock third;
    EXPECT_FALSE(third.Lock(dir.Path().c_str()));
}

// The lock file this process holds is moved away (say, by its user by
// hand) and another process makes and locks a new one: neither holder of
// this process removes that file as it unlocks.
TEST(ProfileLock, FileAnotherProcessMadeIsNeverRemoved)
{
    CTempDir dir;
    const std::string lockFile = dir / "this_profile_locked";
    CProfileLock first;
    CProfileLock second;
    ASSERT_TRUE(first.Lock(dir.Path().c_str()));
    ASSERT_TRUE(second.Lock(dir.Path().c_str()));
    ASSERT_EQ(0, rename(lockFile.c_str(), (dir / "aside").c_str()));
    CHolder other(dir.Path());
    ASSERT_EQ('L', other.Answer());
    struct stat theirs;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &theirs));

    first.Unlock();
    second.Unlock();
    struct stat now;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    EXPECT_EQ(theirs.st_ino, now.st_ino);
    EXPECT_TRUE(Exists(dir / "aside"));
    CProfileLock again;
    EXPECT_FALSE(again.Lock(dir.Path().c_str()));
}

// While one object holds the lock, objects on other threads of the same
// process lock and unlock the same directory over and over: each shares
// the lock, none drops it, and another process is refused all the while.
TEST(ProfileLock, ThreadsOfOneProcessNeverDropItsLock)
{
    CTempDir dir;
    // Forked before any thread of this process runs (the watchdog's too): a
    // child forked beside them could find a lock of the allocator held.
    CHolder other(dir.Path(), false);
    test_support::CWatchdog watchdog("threads sharing one profile lock");
    const int kThreads = 4;
    const int kRounds = 200;
    CProfileLock anchor;
    ASSERT_TRUE(anchor.Lock(dir.Path().c_str()));
    std::atomic<int> refusedInThreads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                CProfileLock lock;
                if (!lock.Lock(dir.Path().c_str())) ++refusedInThreads;
            }
        });
    int takenByTheOther = 0;
    for (int round = 0; round < 50; ++round) {
        other.Ask('l');
        if (other.Answer() == 'L') {
            ++takenByTheOther;
            other.Ask('u');
            other.Answer();
        }
    }
    for (std::thread& thread : threads) thread.join();
    other.Ask('l');
    EXPECT_EQ('F', other.Answer());
    EXPECT_EQ(0, takenByTheOther);
    EXPECT_EQ(0, refusedInThreads.load());

    anchor.Unlock();
    EXPECT_FALSE(Exists(dir / "this_profile_locked"));
    other.Ask('l');
    EXPECT_EQ('L', other.Answer());
}

// Holds this process's first open of a file until an action has run, so
// that other processes' steps fall between two of the lock's system calls,
// as they may on a busy machine: the kernel's permission event (fanotify)
// for opening that file. Armed only where the kernel gives such events to
// this process (root, and no emulator in between).
class COpenPause
{
public:
    COpenPause(const std::string& file, std::function<void()> action) : m_action(std::move(action))
    {
        m_events = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (m_events < 0) return;
        if (fanotify_mark(m_events, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0 ||
            pipe2(m_stop, O_CLOEXEC) != 0) {
            close(m_events);
            m_events = -1;
            return;
        }
        m_listener = std::thread([this] { Listen(); });
    }
    ~COpenPause()
    {
        if (m_events < 0) return;
        (void)!write(m_stop[1], "s", 1);
        m_listener.join();
        close(m_stop[0]);
        close(m_stop[1]);
        close(m_events);  // any open still held goes on
    }
    COpenPause(const COpenPause&) = delete;
    COpenPause& operator=(const COpenPause&) = delete;

    bool Armed() const { return m_events >= 0; }
    bool Ran() const { return m_ran; }

private:
    void Listen()
    {
        for (;;) {
            struct pollfd ready[2] = {{m_events, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(ready, 2, -1) < 0 && errno != EINTR) return;
            if (ready[1].revents != 0) return;
            if (ready[0].revents == 0) continue;
            alignas(struct fanotify_event_metadata) char buffer[4096];
            ssize_t length = read(m_events, buffer, sizeof buffer);
            for (auto* event = reinterpret_cast<struct fanotify_event_metadata*>(buffer);
                 length > 0 && FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
                if (event->pid == getpid() && !m_ran) {
                    m_action();
                    m_ran = true;
                }
                const struct fanotify_response allow = {event->fd, FAN_ALLOW};
                (void)!write(m_events, &allow, sizeof allow);
                if (event->fd >= 0) close(event->fd);
            }
        }
    }

    std::function<void()> m_action;
    int m_events = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<bool> m_ran{false};
    std::thread m_listener;
};

// Root opens another user's lock file to remove it; meanwhile that user
// moves it aside and another process of root's (no kit, which would wait for
// its turn) makes the lock file anew and locks it. Root must not remove what
// the path names by then: it looks again and finds the lock held.
TEST(ProfileLock, FileMadeAnewWhileAnotherUsersIsRemovedStays)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    const std::string lockFile = dir / "this_profile_locked";
    const std::string aside = dir / "aside";
    ASSERT_EQ(0, test_support::RunAsNobody([&] {
                  const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                  return fd >= 0 && close(fd) == 0 ? 0 : 1;
              }));
    std::unique_ptr<test_support::CFileLockHolder> holder;
    int moved = -1;
    COpenPause pause(lockFile, [&] {
        moved = test_support::RunAsNobody([&] { return rename(lockFile.c_str(), aside.c_str()); });
        const int made = open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) close(made);
        holder = std::make_unique<test_support::CFileLockHolder>(lockFile, false);
    });
    if (!pause.Armed()) GTEST_SKIP() << "needs the kernel's permission events for opening a file";
    test_support::CWatchdog watchdog("the lock with a paused open");

    CLogCapture capture;
    CProfileLock lock;
    EXPECT_FALSE(lock.Lock(dir.Path().c_str())) << capture.All();
    ASSERT_TRUE(pause.Ran());
    ASSERT_EQ(0, moved);
    ASSERT_TRUE(holder && holder->Holding());
    EXPECT_EQ(1, capture.Count("блокировку держит процесс " + std::to_string(holder->Pid()), kErr)) << capture.All();
    // The path still names the file the other process holds.
    const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_NE(-1, fd);
    struct flock held = {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    EXPECT_EQ(0, fcntl(fd, F_GETLK, &held));
    close(fd);
    EXPECT_EQ(holder->Pid(), held.l_pid);
    struct stat info;
    ASSERT_EQ(0, lstat(aside.c_str(), &info));
    EXPECT_EQ(NobodyId(), info.st_uid);
}

// Processes take and release the lock over and over; whoever holds it marks
// that with a file only one may create. Removing the lock file on release
// must never let two processes hold the lock at once.
TEST(ProfileLock, NeverTwoHolders)
{
    CTempDir dir;
    const std::string marker = dir / "inside";
    const int kProcesses = 4;
    const int kRounds = 300;
    pid_t children[kProcesses];
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            for (int round = 0; round < kRounds; ++round) {
                CProfileLock lock;
                if (!lock.Lock(dir.Path().c_str())) continue;
                const int fd = open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                if (fd == -1) _exit(3);  // somebody else is inside
                close(fd);
                unlink(marker.c_str());
                lock.Unlock();
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(3, WEXITSTATUS(status)) << "two holders at once";
    }
}
// The point where a process has decided that the lock file's holder is no
// kit, before it removes the file's name.
const char kReplacing[] = "profile lock: replacing";

struct TakeOver
{
    const char* name;
    // Whether the other user's process lets go of the old file then.
    bool holderLetsGo;
    // How it holds the file's lock.
    test_support::FileLock kind;
};

void PrintTo(const TakeOver& row, std::ostream* out)
{
    *out << row.name;
}

class TakingOverFromAnotherUser : public ::testing::TestWithParam<TakeOver>
{};

// Root's kit finds an earlier kit's lock file, root's and open to all, held
// by a process of another user (its lock, or its open file's), and stops
// between that look and the removal of the file's name; there a second kit
// of root's starts, the holder having let go of the old file or not. The
// second is refused or keeps its lock: never do two processes hold the
// terminal, and the file at the name is the one whichever holds it locked.
TEST_P(TakingOverFromAnotherUser, LetsNoSecondKitHoldTheTerminalToo)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    const std::string lockFile = dir / "this_profile_locked";
    ASSERT_EQ(0, close(creat(lockFile.c_str(), 0666)));
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));
    CHolder second(dir.Path(), false);
    auto other = std::make_unique<test_support::CFileLockHolder>(lockFile, true, GetParam().kind);
    ASSERT_TRUE(other->Holding());
    char secondAnswer = 0;
    CAtPoint pause(kReplacing, [&] {
        if (GetParam().holderLetsGo) other.reset();
        second.Ask('l');
        secondAnswer = second.Answer();
    });
    test_support::CWatchdog watchdog("a second kit while the first takes the lock over");

    CLogCapture capture;
    CProfileLock first;
    const bool firstLocked = first.Lock(dir.Path().c_str());
    ASSERT_TRUE(pause.Ran()) << capture.All();
    EXPECT_FALSE(firstLocked && secondAnswer == 'L') << "two holders";
    EXPECT_TRUE(firstLocked || secondAnswer == 'L') << capture.All();
    EXPECT_EQ(firstLocked ? getpid() : second.Pid(), HolderSeenFromAnotherProcess(lockFile));
}

INSTANTIATE_TEST_SUITE_P(Common, TakingOverFromAnotherUser,
                         ::testing::Values(TakeOver{"HolderLetsGoMeanwhile", true, test_support::FileLock::Process},
                                           TakeOver{"HolderKeepsIt", false, test_support::FileLock::Process},
                                           TakeOver{"OpenFileLetsGoMeanwhile", true, test_support::FileLock::OpenFile},
                                           TakeOver{"OpenFileKeepsIt", false, test_support::FileLock::OpenFile}),
                         [](const ::testing::TestParamInfo<TakeOver>& info) { return std::string(info.param.name); });

// The holder lets go between the refusal of the lock and the question who
// holds it: that is no refusal, the file is looked at again and locked.
TEST(ProfileLock, HolderThatLetsGoMeanwhileIsNoRefusal)
{
    CTempDir dir;
    CHolder holder(dir.Path());
    ASSERT_EQ('L', holder.Answer());
    char answer = 0;
    CAtPoint letGo("profile lock: refused", [&] {
        holder.Ask('u');
        answer = holder.Answer();
    });
    CLogCapture capture;
    CProfileLock lock;
    EXPECT_TRUE(lock.Lock(dir.Path().c_str())) << capture.All();
    EXPECT_EQ('U', answer);
    EXPECT_TRUE(capture.TextsAt(kErr).empty()) << capture.All();
}

struct Refusal
{
    const char* name;
    // Makes something hold the profile lock of directory, whose lock file is
    // file; what the refusal says of it. *end, when set, lets it go.
    std::function<std::string(const std::string& directory, const std::string& file, std::function<void()>* end)> hold;
};

void PrintTo(const Refusal& row, std::ostream* out)
{
    *out << row.name;
}

class ProfileLockRefusal : public ::testing::TestWithParam<Refusal>
{};

// A refused lock names the process that keeps it, or says why the system
// cannot name one.
TEST_P(ProfileLockRefusal, NamesTheHolderOrSaysWhyNot)
{
    CTempDir dir;
    const std::string lockFile = dir / "this_profile_locked";
    std::function<void()> end;
    const std::string holder = GetParam().hold(dir.Path(), lockFile, &end);
    ASSERT_FALSE(holder.empty());
    // Only now: a process forked beside the watchdog's thread could find a
    // lock of the allocator held.
    test_support::CWatchdog watchdog("a refused profile lock");
    CLogCapture capture;
    CProfileLock lock;
    const bool locked = lock.Lock(dir.Path().c_str());
    if (end) end();
    EXPECT_FALSE(locked);
    EXPECT_EQ((std::vector<std::string>{"error on lock file : " + lockFile + "(" + strerror(EAGAIN) + "), " + holder}),
              capture.TextsAt(kErr));
}

INSTANTIATE_TEST_SUITE_P(Common, ProfileLockRefusal,
                         ::testing::Values(
                             // Another process of the kit's is stopped while it has its turn at
                             // the lock file.
                             Refusal{"WhileAnotherKitHasItsTurn",
                                     [](const std::string& directory, const std::string&,
                                        std::function<void()>* end) -> std::string {
                                         auto kit = std::make_shared<CHolder>(directory, false);
                                         kit->Ask('p');
                                         kit->Ask('l');
                                         if (kit->Answer() != 'P') return "";
                                         *end = [kit] {
                                             kit->Ask('g');
                                             kit->Answer();
                                         };
                                         return "блокировку сейчас берёт процесс " + std::to_string(kit->Pid());
                                     }}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });
struct TurnEntry
{
    const char* name;
    // What another user left at the name of the directory where the kit's
    // processes take turns, while the terminal's directory was open to all.
    std::function<int(const std::string& guard)> plant;
    // Why it is no directory of the kit's, before its owner and mode; and
    // whether it is removed, or a directory set aside whole (WAR either
    // way, and the lock taken).
    const char* why;
    bool setAside;
};

void PrintTo(const TurnEntry& row, std::ostream* out)
{
    *out << row.name;
}

class EntryWhereTheKitTakesTurns : public ::testing::TestWithParam<TurnEntry>
{};

// The kit's turns are kept under a lock only its own user can reach: what
// another user left at that name is never used, nor does it block the kit:
// a directory, with whatever that user keeps in it, is set aside whole,
// anything else removed. Afterwards that user can open nothing there.
TEST_P(EntryWhereTheKitTakesTurns, IsNeverUsed)
{
    const TurnEntry& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 01777));
    const std::string guard = dir / "this_profile_locked.d";
    ASSERT_EQ(0, test_support::RunAsNobody([&] { return row.plant(guard); }));
    struct stat planted;
    ASSERT_EQ(0, lstat(guard.c_str(), &planted));
    const std::string why = row.why + std::string(" (") + "владелец nobody, права 0";

    CLogCapture capture;
    CProfileLock lock;
    const bool locked = lock.Lock(dir.Path().c_str());
    struct stat now;
    ASSERT_EQ(0, lstat(guard.c_str(), &now));
    EXPECT_TRUE(locked) << capture.All();
    if (row.setAside) {
        EXPECT_EQ(1, capture.Count("Очередь блокировки профиля " + guard + " (" + why, kWar)) << capture.All();
        const std::string said = capture.All();
        const std::string went = "перенесена целиком в " + (dir / ".qor-removed-");
        const size_t at = said.find(went);
        ASSERT_NE(std::string::npos, at) << said;
        const size_t from = at + std::strlen("перенесена целиком в ");
        const std::string aside = said.substr(from, said.find(" для проверки администратором", from) - from);
        struct stat kept;
        ASSERT_EQ(0, lstat(aside.c_str(), &kept)) << aside;
        EXPECT_EQ(planted.st_ino, kept.st_ino);
    } else {
        EXPECT_EQ(1, capture.Count("Файл блокировки профиля " + guard + " удалён: " + why, kWar)) << capture.All();
    }
    EXPECT_TRUE(S_ISDIR(now.st_mode));
    EXPECT_EQ(geteuid(), now.st_uid);
    EXPECT_EQ(0700u, now.st_mode & 07777);
    const std::string turn = guard + "/turn";
    EXPECT_EQ(0, test_support::RunAsNobody([&] {
                  const int fd = open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                  if (fd >= 0) close(fd);
                  return fd >= 0 ? 1 : 0;
              }));
}

INSTANTIATE_TEST_SUITE_P(
    Common, EntryWhereTheKitTakesTurns,
    ::testing::Values(TurnEntry{"File",
                                [](const std::string& guard) {
                                    const int fd = open(guard.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                                    return fd >= 0 && close(fd) == 0 ? 0 : 1;
                                },
                                "не директория", false},
                      TurnEntry{"Link",
                                [](const std::string& guard) { return symlink("/tmp", guard.c_str()) == 0 ? 0 : 1; },
                                "символическая ссылка", false},
                      TurnEntry{"EmptyDirectory",
                                [](const std::string& guard) {
                                    return mkdir(guard.c_str(), 0777) == 0 && chmod(guard.c_str(), 0777) == 0 ? 0 : 1;
                                },
                                "принадлежит другому пользователю", true},
                      // Its own turn file in it, which it could hold: set aside with it.
                      TurnEntry{"DirectoryWithATurnFile",
                                [](const std::string& guard) {
                                    if (mkdir(guard.c_str(), 0777) != 0 || chmod(guard.c_str(), 0777) != 0) return 1;
                                    const int fd = open((guard + "/turn").c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                                    return fd >= 0 && close(fd) == 0 ? 0 : 2;
                                },
                                "принадлежит другому пользователю", true}),
    [](const ::testing::TestParamInfo<TurnEntry>& info) { return std::string(info.param.name); });

// Root's first start made the terminal's tree, then an administrator handed
// the terminal's directory to its user without what root's kit left inside:
// the directory where the kit's processes take turns, with root's turn file
// in it, and a lock file of a run that ended uncleanly. That user's kit
// can neither open nor remove them one by one; no kit of root's works in
// a tree of another user's, so they block nothing: the turns' directory is
// set aside whole, the lock file's name removed, and the lock taken.
TEST(ProfileLock, RootsTurnInAUsersOwnTreeIsReplaced)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    const std::string guard = dir / "this_profile_locked.d";
    const std::string lockFile = dir / "this_profile_locked";
    ASSERT_EQ(0, mkdir(guard.c_str(), 0700));
    ASSERT_EQ(0, close(open((guard + "/turn").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)));
    ASSERT_EQ(0, close(open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)));
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0700));
    ASSERT_EQ(0, chown(dir.Path().c_str(), NobodyId(), static_cast<gid_t>(-1)));

    EXPECT_EQ(0, test_support::RunAsNobody([&] {
                  CLogCapture capture;
                  CProfileLock lock;
                  if (!lock.Lock(dir.Path().c_str())) return 1;
                  if (capture.Count("Очередь блокировки профиля " + guard +
                                        " (принадлежит другому пользователю (владелец root, права 0700)) перенесена "
                                        "целиком в " +
                                        (dir / ".qor-removed-"),
                                    kWar) != 1)
                      return 2;
                  if (capture.Count("Файл блокировки профиля " + lockFile + " удалён: ", kWar) != 1) return 3;
                  return capture.TextsAt(kErr).empty() ? 0 : 4;
              }));
    struct stat now;
    ASSERT_EQ(0, lstat(guard.c_str(), &now));
    EXPECT_EQ(NobodyId(), now.st_uid);
    EXPECT_EQ(0700u, now.st_mode & 07777);
    // Root's, whole, beside it under the aside name.
    int roots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        struct stat info;
        if (entry.path().filename().string().rfind(".qor-removed-", 0) == 0 &&
            lstat((entry.path().string() + "/turn").c_str(), &info) == 0 && info.st_uid == 0)
            ++roots;
    }
    EXPECT_EQ(1, roots);
}

// The user's own turn directory open to others (an administrator's chmod
// -R, a crash) never blocks a start: empty, it goes; holding anything, it is
// set aside whole with what it holds, and the turn made anew.
TEST(ProfileLock, OwnTurnDirectoryOpenToOthersNeverBlocksAStart)
{
    CTempDir dir;
    const std::string guard = dir / "this_profile_locked.d";
    for (const bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "holding a stray file" : "empty");
        std::filesystem::remove_all(guard);  // the turn the run before made
        ASSERT_EQ(0, mkdir(guard.c_str(), 0700));
        ASSERT_EQ(0, chmod(guard.c_str(), 0755));
        if (holding) dir.Write("this_profile_locked.d/stray", "kept\n");

        CLogCapture capture;
        {
            CProfileLock lock;
            EXPECT_TRUE(lock.Lock(dir.Path().c_str())) << capture.All();
        }
        struct stat now;
        ASSERT_EQ(0, lstat(guard.c_str(), &now));
        EXPECT_EQ(0700u, now.st_mode & 07777);
        if (!holding) {
            EXPECT_EQ(1,
                      capture.Count("Файл блокировки профиля " + guard + " удалён: открыта другим пользователям", kWar))
                << capture.All();
            continue;
        }
        const std::string said = capture.All();
        const std::string went = "перенесена целиком в " + (dir / ".qor-removed-");
        const size_t at = said.find(went);
        ASSERT_NE(std::string::npos, at) << said;
        const size_t from = at + std::strlen("перенесена целиком в ");
        const std::string aside = said.substr(from, said.find(" для проверки администратором", from) - from);
        EXPECT_EQ("kept\n", test_support::ReadFile(aside + "/stray"));
    }
}

// A start refused the terminal changes nothing in it: the turn directory,
// open to others, stays as it is while another process holds the lock, and
// is repaired by the first start that finds the terminal free.
TEST(ProfileLock, RefusedStartLeavesTheTurnAsItIs)
{
    CTempDir dir;
    const std::string guard = dir / "this_profile_locked.d";
    CHolder holder(dir.Path());
    ASSERT_EQ('L', holder.Answer());
    ASSERT_EQ(0, chmod(guard.c_str(), 0755));
    struct stat before;
    ASSERT_EQ(0, lstat(guard.c_str(), &before));

    CLogCapture capture;
    {
        CProfileLock lock;
        EXPECT_FALSE(lock.Lock(dir.Path().c_str()));
    }
    EXPECT_EQ(1, capture.Count("блокировку держит процесс " + std::to_string(holder.Pid()), kErr)) << capture.All();
    struct stat after;
    ASSERT_EQ(0, lstat(guard.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(0755u, after.st_mode & 07777);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_FALSE(IsSetAsideName(entry.path().filename().string())) << entry.path();

    holder.Ask('u');
    ASSERT_EQ('U', holder.Answer());
    CProfileLock lock;
    EXPECT_TRUE(lock.Lock(dir.Path().c_str())) << capture.All();
    ASSERT_EQ(0, lstat(guard.c_str(), &after));
    EXPECT_EQ(0700u, after.st_mode & 07777);
}

}  // namespace
