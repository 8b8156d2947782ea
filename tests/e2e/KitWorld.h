// The kit end to end: the host program qor_kit_host run as a child process
// on a profile of its own (settings under QOR_SYSCONFDIR, data in a fresh
// VAR directory), against the loopback test centre in this process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestCentre.h"
#include "support/TempDir.h"

namespace e2e_test {

struct HostRun
{
    int status;  // the exit status; -1 when killed or not run
    std::string output;

    // The first line starting with prefix, or "" when none does.
    std::string Line(const std::string& prefix) const;
};

// A transaction the centre received: its identifier and client identifier.
struct SentTransaction
{
    std::string operation;  // the call's ("authPoints", "reverse", ...), "batchLoad" for a batch item
    std::string id;
    std::string dateTime;
    int clientIdKind;  // SOAP_UNION_..._TransactionData_pan, _hash, ...
    std::string clientId;
};

class KitWorld : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the host with steps to its end (bounded: killed after a minute);
    // before: the words of a program that runs it (a tracer), if any.
    HostRun Host(const std::vector<std::string>& steps, const std::string& kill = "",
                 const std::vector<std::string>& before = {}) const;
    // Starts the host with steps; its standard output goes to output.
    pid_t StartHost(const std::vector<std::string>& steps, const std::string& output, const std::string& kill = "",
                    const std::vector<std::string>& before = {}) const;

    // Stops the centre, or starts a new one on the same port.
    void StopCentre();
    void StartCentre();

    // Every transaction the centre received: online operations of every
    // kind, batch items of every kind and reversals.
    std::vector<SentTransaction> Sent() const;
    std::vector<SentTransaction> Sent(const std::string& operation) const;
    // The number of batchLoad calls.
    int Batches() const;

    // The transaction identifier in a host line "accrue ID: ...".
    static std::string IdOf(const std::string& line);

    // The data directory of the terminal the settings name, which the kit
    // makes at its first start, and the store's file in it.
    std::string TerminalDirectory() const;
    std::string StorePath() const;

    std::unique_ptr<qor_test::TestCentre> centre;
    int port = 0;
    std::string profile;   // the profile's name
    std::string settings;  // QOR_SYSCONFDIR/<profile>
    test_support::CTempDir var;
    test_support::CTempDir scratch;
    // How far the host's wall clock starts from the real time, in seconds.
    long long clockShift = 0;

    // The settings the host starts with: the centre at `port`, these limits.
    struct Limits
    {
        int connect = 5;
        int sendRecv = 10;
        int flush = 30;
    };
    void WriteSettings(int centrePort, const Limits& limits) const;

private:
    std::vector<std::string> Arguments(const std::vector<std::string>& steps, const std::string& kill,
                                       const std::vector<std::string>& before) const;
};

// The build's core log settings (the "qor" profile's libkestrin.so.1.logconf),
// which several cases write (ctest runs them one at a time): text while
// this object lives, and what they held before put back when it goes.
class CCoreLogSettings
{
public:
    explicit CCoreLogSettings(const std::string& text);
    ~CCoreLogSettings();
    CCoreLogSettings(const CCoreLogSettings&) = delete;
    CCoreLogSettings& operator=(const CCoreLogSettings&) = delete;

    // Whether text was written, by the constructor and by the last Write.
    bool Written() const { return m_written; }
    // Replaces the settings with text.
    bool Write(const std::string& text);

private:
    bool m_had;
    std::string m_before;
    bool m_written = false;
};

}  // namespace e2e_test
