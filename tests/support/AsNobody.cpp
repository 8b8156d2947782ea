/*
 * Runs code as another local user by forking, dropping from root in the child and handing the
 * result back as an exit status. The plain runners wait for the child, while the two holder
 * classes keep one alive and talk to it over a pair of pipes: the child sends a byte once it has
 * its file, and the constructor blocks until that byte or the pipe's end arrives. A holder's
 * destructor ends the child and reaps it.
 */
#include "AsNobody.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

bool CanBecomeNobody()
{
    return geteuid() == 0 && getpwnam("nobody") != nullptr;
}

uid_t NobodyId()
{
    const struct passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 0;
}

namespace {

pid_t StartAsUser(const char* name, const std::function<int()>& action)
{
    // Looked up before the fork: the name service may hold locks of other threads.
    const struct passwd* user = getpwnam(name);
    if (user == nullptr) return -1;
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    const pid_t child = fork();
    if (child == 0) {
        // The user id goes last: once it is dropped, the process may no longer change its groups.
        // A step that fails ends the child with 255 before action runs, and _exit skips the exit
        // handlers and stdio buffers copied from the parent.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() != uid) _exit(255);
        // Just the low byte survives: 256 becomes 0, and -1 becomes 255, which RunAsUser cannot
        // tell from a failed drop and returns as -1.
        _exit(action() & 0xff);
    }
    return child < 0 ? -1 : child;
}

}  // namespace

pid_t StartAsNobody(const std::function<int()>& action)
{
    return StartAsUser("nobody", action);
}

int RunAsNobody(const std::function<int()>& action)
{
    return RunAsUser("nobody", action);
}

int RunAsUser(const std::string& name, const std::function<int()>& action)
{
    const pid_t child = StartAsUser(name.c_str(), action);
    if (child < 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

CFileLockHolder::CFileLockHolder(const std::string& file, bool asNobody, FileLock kind)
{
    if (pipe(m_ready) != 0 || pipe(m_release) != 0) return;
    const auto lock = [kind](int fd) {
        if (kind == FileLock::Process) return lockf(fd, F_LOCK, 0) == 0;
        // Zero start and length cover the whole file however it grows, and an OFD lock requires
        // the process id field to be 0.
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        return fcntl(fd, F_OFD_SETLKW, &whole) == 0;
    };
    const auto hold = [&] {
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || !lock(fd) || write(m_ready[1], "h", 1) != 1) return 1;
        char command = 0;
        return read(m_release[0], &command, 1) == 1 ? 0 : 2;
    };
    if (asNobody) {
        m_pid = StartAsNobody(hold);
    } else if ((m_pid = fork()) == 0) {
        _exit(hold());
    }
    // Only the child's ends stay open there: a child that fails ends the wait.
    close(m_ready[1]);
    close(m_release[0]);
    m_ready[1] = m_release[0] = -1;
    char ready = 0;
    m_holding = m_pid > 0 && read(m_ready[0], &ready, 1) == 1;
}

CFileLockHolder::~CFileLockHolder()
{
    // A byte rather than the pipe's end: other children may hold its write end too.
    if (m_release[1] >= 0) (void)!write(m_release[1], "x", 1);
    int status = 0;
    // The lock goes with the child's exit, so it is gone once this wait returns.
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
        if (fd >= 0) close(fd);
}

CHeldForWriting::CHeldForWriting(const std::string& file, bool make)
{
    if (pipe(m_ask) != 0 || pipe(m_answer) != 0) return;
    m_pid = StartAsNobody([&] {
        const int fd = make ? open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                            : open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || write(m_answer[1], "h", 1) != 1) return 1;
        // Each text comes whole in one write: a pipe keeps it in one piece.
        char text[PIPE_BUF];
        for (ssize_t n; (n = read(m_ask[0], text, sizeof text)) > 0;) {
            const bool done = ftruncate(fd, 0) == 0 && pwrite(fd, text, static_cast<size_t>(n), 0) == n;
            if (write(m_answer[1], done ? "w" : "f", 1) != 1) return 2;
        }
        return 0;
    });
    // Only the child's ends stay open there: a child that fails ends the wait.
    close(m_ask[0]);
    close(m_answer[1]);
    m_ask[0] = m_answer[1] = -1;
    char ready = 0;
    m_holding = m_pid > 0 && read(m_answer[0], &ready, 1) == 1 && ready == 'h';
}

CHeldForWriting::~CHeldForWriting()
{
    if (m_pid > 0) {
        // Closing the pipe would not end the child: it inherited its own copy of the m_ask write
        // end, so its read would never see the end.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_ask[0], m_ask[1], m_answer[0], m_answer[1]})
        if (fd >= 0) close(fd);
}

bool CHeldForWriting::Overwrite(const std::string& text)
{
    char done = 0;
    // An empty text would put nothing in the pipe, and the read for an answer would then wait for
    // good.
    return m_holding && !text.empty() && text.size() <= PIPE_BUF &&
           write(m_ask[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
           read(m_answer[0], &done, 1) == 1 && done == 'w';
}

bool OpenToNobodysGroup(const std::string& directory)
{
    const struct passwd* nobody = getpwnam("nobody");
    // access judges by the real user id, hence the child; its -1 on refusal leaves as 255 and
    // comes back as -1, so 0 alone means success.
    return nobody != nullptr && chown(directory.c_str(), 0, nobody->pw_gid) == 0 &&
           chmod(directory.c_str(), 0775) == 0 &&
           RunAsNobody([&] { return access(directory.c_str(), W_OK | X_OK); }) == 0;
}

}  // namespace test_support
