/*
 * Forks a child with mount and network namespaces of its own, runs a test's function there and
 * brings its result back as text through a pipe. The parent writes the name service files to a
 * temporary directory before the fork; the child binds them over those in /etc, which leaves the
 * parent's /etc as it was. Empty text means success throughout, so the test runs only when
 * isolating gave none. The silent server is made inside the child, once the loopback it binds to
 * is up.
 */
#include "SilentResolver.h"

#include "TempDir.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {

// Longer than any test's watchdog: a lookup that waits for the server
// fails its test there.
const char kResolvConf[] = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
const char kNsswitchConf[] = "hosts: files dns\n";
const char kHostsFileOnly[] = "hosts: files\n";

std::string Failed(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// A new network namespace starts with its loopback down. The flags are read first so that IFF_UP
// joins those already set.
bool LoopbackUp()
{
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) return false;
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    bool up = ioctl(control, SIOCGIFFLAGS, &loopback) == 0;
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    up = up && ioctl(control, SIOCSIFFLAGS, &loopback) == 0;
    close(control);
    return up;
}

// Makes this single-threaded process a machine of its own; empty, or what
// failed.
std::string Isolate(const CTempDir& files)
{
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return Failed("unshare");
    // Where / is a shared mount, the bind mounts below would otherwise spread to the parent's
    // namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Failed("private mounts");
    if (!LoopbackUp()) return Failed("loopback up");
    // A bind mount needs an existing target, so a name absent from /etc makes the whole setup
    // fail.
    for (const char* name : {"hosts", "resolv.conf", "nsswitch.conf"})
        if (mount((files / name).c_str(), (std::string("/etc/") + name).c_str(), nullptr, MS_BIND, nullptr) != 0)
            return Failed(name);
    return std::string();
}

// Runs test in a child isolated with these name service files; as
// WithSilentResolver.
std::string InIsolatedChild(const std::string& hosts, const char* nsswitch, const std::function<std::string()>& test)
{
    const CTempDir files;
    files.Write("hosts", hosts);
    files.Write("resolv.conf", kResolvConf);
    files.Write("nsswitch.conf", nsswitch);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return Failed("pipe");
    const pid_t child = fork();
    if (child < 0) return Failed("fork");
    if (child == 0) {
        close(report[0]);
        std::string result = Isolate(files);
        if (result.empty()) {
            try {
                result = test();
            } catch (const std::exception& e) {
                result = e.what();
            }
        }
        const bool written = write(report[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        // _exit skips the destructors and exit handlers copied from the parent, which alone is to
        // remove the temporary directory.
        _exit(written ? 0 : 1);
    }
    // While the parent holds a write end too, the read loop below would never see the end of the
    // pipe.
    close(report[1]);
    std::string result;
    char part[256];
    // Reading to the end comes before waitpid: a child whose result is longer than the pipe holds
    // would block in write while the parent waited for it.
    for (ssize_t got; (got = read(report[0], part, sizeof part)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        result.append(part, static_cast<size_t>(got));
    }
    close(report[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return Failed("waitpid");
    if (WIFSIGNALED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status)) + result;
    if (WEXITSTATUS(status) != 0) return "the child could not report: " + result;
    return result;
}

}  // namespace

CSilentNameServer::CSilentNameServer()
{
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 53 is free here whatever the host runs, as the child's network has ports of its own.
    address.sin_port = htons(53);
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(Failed("name server"));
    m_thread = std::thread(&CSilentNameServer::Take, this);
    m_thread.detach();
}

bool CSilentNameServer::WaitQueries(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count runs from the server's start, so queries that came before this call count as well.
    return m_queried.wait_for(lock, timeout, [&] { return m_queries >= count; });
}

void CSilentNameServer::Take()
{
    char query[512];
    while (recv(m_socket, query, sizeof query, 0) >= 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_queries;
        m_queried.notify_all();
    }
}

bool CanIsolateNetwork()
{
    return geteuid() == 0;
}

std::string WithSilentResolver(const std::string& hosts, const std::function<std::string(CSilentNameServer&)>& test)
{
    return InIsolatedChild(hosts, kNsswitchConf, [&] {
        CSilentNameServer server;
        return test(server);
    });
}

std::string WithHostsFileOnly(const std::string& hosts, const std::function<std::string()>& test)
{
    return InIsolatedChild(hosts, kHostsFileOnly, test);
}

}  // namespace test_support
