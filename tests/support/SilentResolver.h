// A machine whose name server never answers: a child process with network
// and mount namespaces of its own, the loopback up, its own hosts file, and
// a resolver configuration naming a server on 127.0.0.1 that takes every
// query and answers none. Or a machine with no name server at all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

// The name server on 127.0.0.1:53 of the child's own network.
class CSilentNameServer
{
public:
    CSilentNameServer();  // throws std::runtime_error when it cannot listen
    CSilentNameServer(const CSilentNameServer&) = delete;
    CSilentNameServer& operator=(const CSilentNameServer&) = delete;

    // Waits up to timeout until at least count queries came.
    bool WaitQueries(int count, std::chrono::milliseconds timeout);

private:
    void Take();

    int m_socket = -1;
    std::mutex m_mutex;  // guards the one below
    std::condition_variable m_queried;
    int m_queries = 0;
    std::thread m_thread;  // detached: the child ends without stopping it
};

// Whether this process may make the namespaces: it runs as root. Tests
// skip otherwise.
bool CanIsolateNetwork();

// Runs test in such a child, with `hosts` as its hosts file, and gives
// what test gives (empty: passed; else what failed), or why the child could
// not be set up or did not end normally.
std::string WithSilentResolver(const std::string& hosts, const std::function<std::string(CSilentNameServer&)>& test);

// The same on a machine that knows names from its hosts file alone: the
// lookup of any other name fails at once.
std::string WithHostsFileOnly(const std::string& hosts, const std::function<std::string()>& test);

}  // namespace test_support
