#include "AsNobody.h"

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

pid_t StartAsNobody(const std::function<int()>& action)
{
    // Looked up before the fork: the name service may hold locks of other threads.
    const struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() != uid) _exit(255);
        _exit(action() & 0xff);
    }
    return child < 0 ? -1 : child;
}

int RunAsNobody(const std::function<int()>& action)
{
    const pid_t child = StartAsNobody(action);
    if (child < 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

bool OpenToNobodysGroup(const std::string& directory)
{
    const struct passwd* nobody = getpwnam("nobody");
    return nobody != nullptr && chown(directory.c_str(), 0, nobody->pw_gid) == 0 &&
           chmod(directory.c_str(), 0775) == 0 &&
           RunAsNobody([&] { return access(directory.c_str(), W_OK | X_OK); }) == 0;
}

}  // namespace test_support
