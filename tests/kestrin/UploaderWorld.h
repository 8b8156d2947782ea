// What the batch uploader's tests script and record: a clock the tests set,
// the scripted client's answers and the calls it got. One per test program;
// tests reset it in SetUp.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "batch_loader.h"
#include "interface_impl.h"
#include "morvane_batch_load_interface.h"
#include "morvane_interface.h"
#include "object.h"

namespace kestrin_test {

struct UploaderWorld
{
    // The uploader's monotonic clock, in milliseconds; every read first adds
    // the next of steps (then 0).
    int64_t clock = 1000000;
    std::deque<int64_t> steps;
    // Answers by operation ("Init", "Echo", "Reverse", "BatchLoad"); an
    // operation whose queue is empty answers 0.
    std::map<std::string, std::deque<int>> answers;
    // Requests (transaction ids) ValidateRequest refuses with -584.
    std::vector<std::string> invalid;
    // Runs inside each BatchLoad, before it answers.
    std::function<void()> onBatchLoad;
    // Runs inside each DisableConnections, after it is recorded.
    std::function<void()> onDisableConnections;

    std::vector<std::string> calls;                 // operation names, in order
    std::vector<std::vector<std::string>> batches;  // ids of each BatchLoad
    std::vector<std::string> reversed;              // ids of each Reverse
    std::vector<int> timeouts;                      // each SetSendRecvTimeout
    // The last value of each other setting given, as a log shows it.
    std::map<std::string, std::string> settings;
    std::vector<std::string> setters;  // every setter's name, in order

    int64_t Now();
    int Answer(const char* operation);
    int Count(const std::string& operation) const;

    std::recursive_mutex mutex;
};

UploaderWorld& World();
void ResetWorld();

// A client whose operations answer from the world: the uploader's
// "BatchLoaderMorvane" in these tests.
class CScriptedClient;

// The uploader on the world's clock. Its draws always pick the longest
// packets (96 rows, unless BatchLimit cuts them), so the few rows a test
// writes go in one packet instead of a length left to chance.
class CTestBatchLoader : public loyalty::CBatchLoader
{
public:
    static constexpr const char* TypeId = "5EC8A7A2-0B55-4C1E-9D4B-6B1C0A77A001";
    explicit CTestBatchLoader(ulmarsh::ISysObject* node)
        : CBatchLoader(node, [] { return std::numeric_limits<uint32_t>::max(); })
    {
    }

protected:
    int64_t NowMs() override { return World().Now(); }
};

// Registers both test classes with factory; false when it refuses one.
bool RegisterUploaderTestClasses(ulmarsh::IFactory* factory);

}  // namespace kestrin_test
