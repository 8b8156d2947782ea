// CQorInitTester: initialises and finalises its own kit again and again.
#pragma once

#include <atomic>

#include "qor_tester.h"

class CQorInitTester : public CQorTester {
public:
    // At least `iterations` rounds run (-1: no least number), more until
    // stopped.
    CQorInitTester(int index, IQorObject::InterfaceType type, bool randomTerminal, int iterations)
        : CQorTester(index, type, randomTerminal), m_iterations(iterations) {}

    // The thread body; an exception ends it with "TesterThread <index>" and
    // its text. Returns 0.
    static int ThreadProc(void* context, const std::atomic<bool>& stop);

private:
    void Run(const std::atomic<bool>& stop);

    int m_iterations;
};
