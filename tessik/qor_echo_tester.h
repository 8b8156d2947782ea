// CQorEchoTester: initialises its own kit once, then echoes without pause
// until stopped, but for a pause after each failed echo; all echo testers
// share one set of counters.
#pragma once

#include <atomic>

#include "common/linux/Mutex.h"
#include "qor_tester.h"

class CQorEchoTester : public CQorTester
{
public:
    CQorEchoTester(int index, IQorObject::InterfaceType type, bool randomTerminal)
        : CQorTester(index, type, randomTerminal)
    {
    }

    // The process's echo counters, each operation under their mutex.
    class Counters
    {
    public:
        static void CountEcho();
        static void EchoStarted();
        static void EchoEnded();
        static void CountError();
        // "EchoCount: n EchoErrors: n InProgress: n" as one line.
        static void Print();

    private:
        static CMutex& Mutex();
        static int EchoCount;
        static int EchoErrors;
        static int InProgress;
    };

    // The pause after a failed echo, ended early when the tester is stopped.
    static constexpr int kPauseAfterFailureMs = 1000;

private:
    void Run(const std::atomic<bool>& stop) override;
};
