// CQorInitTester: initialises and finalises its own kit again and again.
#pragma once

#include <atomic>

#include "qor_tester.h"

class CQorInitTester : public CQorTester
{
public:
    // At least `iterations` rounds run (-1: no least number), more until
    // stopped.
    CQorInitTester(int index, IQorObject::InterfaceType type, bool randomTerminal, int iterations)
        : CQorTester(index, type, randomTerminal), m_iterations(iterations)
    {
    }

private:
    void Run(const std::atomic<bool>& stop) override;

    int m_iterations;
};
