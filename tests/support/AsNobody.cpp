#include "AsNobody.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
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
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() != uid) _exit(255);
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
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
        if (fd >= 0) close(fd);
}

bool OpenToNobodysGroup(const std::string& directory)
{
    const struct passwd* nobody = getpwnam("nobody");
    return nobody != nullptr && chown(directory.c_str(), 0, nobody->pw_gid) == 0 &&
           chmod(directory.c_str(), 0775) == 0 &&
           RunAsNobody([&] { return access(directory.c_str(), W_OK | X_OK); }) == 0;
}

}  // namespace test_support
