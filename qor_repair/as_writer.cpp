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

// The descriptors from first to last closed: one by one, up to the
// process's limit, where the system has no close_range (an emulator's).
bool CloseRange(unsigned int first, unsigned int last)
{
    if (close_range(first, last, 0) == 0) return true;
    if (errno != ENOSYS) return false;
    const int64_t limit = sysconf(_SC_OPEN_MAX);
    for (int64_t fd = first; fd <= int64_t{last} && fd < limit; ++fd) close(static_cast<int>(fd));
    return true;
}

// Every descriptor but those in keep closed.
bool CloseAllBut(std::vector<int> keep)
{
    std::sort(keep.begin(), keep.end());
    unsigned int from = 0;
    for (const int fd : keep) {
        const auto at = static_cast<unsigned int>(fd);
        if (at > from && !CloseRange(from, at - 1)) return false;
        from = at + 1;
    }
    return CloseRange(from, UINT_MAX);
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

// A settings file's reading: what the kit reads whole is a few kilobytes.
const int kSettingsCpuSeconds = 5;
const int64_t kSettingsWallSeconds = 150;

// words, each as its length, a newline and its bytes; the first says whether
// they were read or refused.
std::string Encoded(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) text += std::to_string(word.size()) + '\n' + word;
    return text;
}

// What Encoded gave: false when text is not that.
bool Decoded(const std::string& text, std::vector<std::string>* words)
{
    for (size_t at = 0; at < text.size();) {
        const size_t line = text.find('\n', at);
        size_t size = 0;
        if (line == std::string::npos || !ReadCount(text.substr(at, line - at), &size) || size > text.size() - line - 1)
            return false;
        words->push_back(text.substr(line + 1, size));
        at = line + 1 + size;
    }
    return true;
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

bool ReadCount(const std::string& text, size_t* count)
{
    if (text.empty() || text.size() > 9) return false;
    *count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        *count = *count * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

Writer WriterOf(const struct stat& st)
{
    return Writer{st.st_uid, st.st_gid};
}

std::vector<std::string> WordsAsWriter(const Writer& writer, const std::function<std::vector<std::string>()>& read)
{
    const WriterReading reading = ReadAsWriter(writer, {}, kSettingsCpuSeconds, kSettingsWallSeconds, [&] {
        std::vector<std::string> words{"read"};
        try {
            const std::vector<std::string> got = read();
            words.insert(words.end(), got.begin(), got.end());
        } catch (const Refused& refusal) {
            words = {"refused", refusal.what()};
        }
        return Encoded(words);
    });
    std::vector<std::string> words;
    if (reading.overran) throw Refused("its reading, with its owner's rights, ran past its bound");
    if (!reading.ended || !Decoded(reading.said, &words) || words.empty())
        throw Refused("its reading, with its owner's rights, ended with status " + std::to_string(reading.status));
    if (words[0] == "refused" && words.size() == 2) throw Refused(words[1]);
    words.erase(words.begin());
    return words;
}

}  // namespace qor_repair
