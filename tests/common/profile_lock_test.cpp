#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "common/linux/ProfileLock.h"

namespace {
using test_support::CLogCapture;
using test_support::CTempDir;

const int kErr = 40000;

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A second process that takes the lock, says so, and then does what the
// parent asks: 'u' unlock and report, 'x' exit holding the lock.
class CHolder
{
public:
    explicit CHolder(const std::string& directory)
    {
        if (pipe(m_toChild) != 0 || pipe(m_toParent) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            close(m_toChild[1]);
            close(m_toParent[0]);
            CProfileLock lock;
            char answer = lock.Lock(directory.c_str()) ? 'L' : 'F';
            Send(m_toParent[1], answer);
            char command = 0;
            while (read(m_toChild[0], &command, 1) == 1) {
                if (command == 'u') {
                    lock.Unlock();
                    Send(m_toParent[1], 'U');
                } else if (command == 'x') {
                    _exit(0);  // the lock ends with the process; the file stays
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
    const mode_t oldMask = umask(077);
    {
        CProfileLock lock;
        ASSERT_TRUE(lock.Lock(dir.Path().c_str()));
        umask(oldMask);
        struct stat info;
        ASSERT_EQ(0, stat(file.c_str(), &info));
        EXPECT_EQ(0666u, info.st_mode & 0777);
        lock.Unlock();
        EXPECT_FALSE(Exists(file));
        lock.Unlock();  // nothing held any more

        // With a trailing '/' it is the same file, named with one '/'.
        ASSERT_TRUE(lock.Lock((dir.Path() + "/").c_str()));
        EXPECT_TRUE(Exists(file));
    }
    umask(oldMask);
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
    EXPECT_EQ("error on lock file : " + file + "(" + strerror(EAGAIN) + ")", errors[0]);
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

TEST(ProfileLock, PlantedLinkIsNotFollowed)
{
    CTempDir dir;
    const std::string target = dir / "target";
    ASSERT_EQ(0, symlink(target.c_str(), (dir / "this_profile_locked").c_str()));
    CLogCapture capture;
    CProfileLock lock;
    EXPECT_FALSE(lock.Lock(dir.Path().c_str()));
    EXPECT_FALSE(Exists(target));
    const std::vector<std::string> errors = capture.TextsAt(kErr);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].find("error on open lock file : "));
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
}  // namespace
