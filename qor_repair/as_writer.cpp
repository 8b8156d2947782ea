#include "as_writer.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>

#include "common/write_all.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

// Every descriptor but those in keep closed.
bool CloseAllBut(std::vector<int> keep)
{
    std::sort(keep.begin(), keep.end());
    unsigned int from = 0;
    for (const int fd : keep) {
        const auto at = static_cast<unsigned int>(fd);
        if (at > from && close_range(from, at - 1, 0) != 0) return false;
        from = at + 1;
    }
    return close_range(from, UINT_MAX, 0) == 0;
}

// This process made writer's alone, as the call says; false when a step
// fails.
bool BecomeWriter(const Writer& writer, pid_t parent)
{
    // The death signal goes with a change of credentials: set after it.
    return setgroups(0, nullptr) == 0 && setresgid(writer.gid, writer.gid, writer.gid) == 0 &&
           setresuid(writer.uid, writer.uid, writer.uid) == 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
}

// What the child wrote on fd, in *text: false when until passed before it
// ended.
bool ReadUntil(int fd, std::chrono::steady_clock::time_point until, std::string* text)
{
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::min<int64_t>(left.count(), 60000)));
        if (polled < 0 && errno != EINTR) ThrowErrno("");
        if (polled <= 0) continue;
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowErrno("");
        if (got == 0) return true;
        text->append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace

WriterReading ReadAsWriter(const Writer& writer, const std::vector<int>& handed, int cpuSeconds, int64_t wallSeconds,
                           const std::function<std::string()>& read)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno("");
    HeldFd reading(ends[0]);
    HeldFd writing(ends[1]);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) ThrowErrno("");
    if (child == 0) {
        std::vector<int> keep = handed;
        keep.push_back(writing.Get());
        const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
        if (setrlimit(RLIMIT_CPU, &cpu) != 0 || !CloseAllBut(keep) || !BecomeWriter(writer, parent)) _exit(1);
        try {
            // A marker ends what it said: a child cut short says less.
            _exit(WriteAll(writing.Get(), read() + '\n') == 0 ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    writing = HeldFd();
    WriterReading result;
    std::string text;
    result.overran = !ReadUntil(reading.Get(), until, &text);
    if (result.overran) kill(child, SIGKILL);
    while (waitpid(child, &result.status, 0) < 0)
        if (errno != EINTR) ThrowErrno("");
    // Past its processor time the kernel ends it (SIGXCPU, then SIGKILL).
    if (WIFSIGNALED(result.status) && (WTERMSIG(result.status) == SIGXCPU || WTERMSIG(result.status) == SIGKILL))
        result.overran = true;
    result.ended = !result.overran && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0 && !text.empty() &&
                   text.back() == '\n';
    if (result.ended) result.said = text.substr(0, text.size() - 1);
    return result;
}

}  // namespace qor_repair
