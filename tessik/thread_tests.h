// DoThreadingTest: runs tester threads of one class for a fixed time.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "common/linux/threading.h"
#include "qor_echo_tester.h"
#include "qor_init_tester.h"

// Starts the testers (their number fixed by the first call), sleeps period
// seconds, asks them all to stop, then joins them. Prints nothing itself.
template <class Tester>
void DoThreadingTest(int threads, int period, IQorObject::InterfaceType type, bool randomTerminals, int iterations)
{
    static const int TestersCount = threads;
    std::vector<std::unique_ptr<Tester>> testers;
    for (int index = 0; index < TestersCount; ++index) {
        if constexpr (std::is_same<Tester, CQorInitTester>::value)
            testers.emplace_back(new Tester(index, type, randomTerminals, iterations));
        else
            testers.emplace_back(new Tester(index, type, randomTerminals));
    }
    (void)iterations;  // only the initialisation testers take it
    for (auto& tester : testers) tester->Start();
    SleepMs(period * 1000);
    for (auto& tester : testers) tester->Stop(false);
    for (auto& tester : testers) tester->Stop(true);
}
