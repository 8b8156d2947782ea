// CQorTester: what the two tester threads share: index, kit type, terminal
// choice and the thread itself.
#pragma once

#include <atomic>
#include <string>

#include "common/linux/Thread.h"
#include "qor_object.h"

class CQorTester
{
public:
    CQorTester(int index, IQorObject::InterfaceType type, bool randomTerminal)
        : m_index(index), m_type(type), m_randomTerminal(randomTerminal)
    {
    }
    virtual ~CQorTester() {}
    CQorTester(const CQorTester&) = delete;
    CQorTester& operator=(const CQorTester&) = delete;

    // Runs ThreadProc(this, stop flag) on the tester's thread.
    void Start() { m_thread.Start(&ThreadProc, this); }
    // Asks the thread to end; with wait, also joins it.
    void Stop(bool wait) { m_thread.Stop(wait ? 0 : system_api::CThread::NO_WAIT); }

    // The thread body: the tester's Run. An exception ends it with
    // "TesterThread <index>" and its text. Returns 0.
    static int ThreadProc(void* context, const std::atomic<bool>& stop);

protected:
    // The tester's work; returns soon after stop becomes true.
    virtual void Run(const std::atomic<bool>& stop) = 0;

    // 1 to 10 at random, else index + 1; as decimal text.
    std::string Terminal() const;
    // "TesterThread <index>: " + text.
    std::string Line(const std::string& text) const;

    int m_index;
    IQorObject::InterfaceType m_type;
    bool m_randomTerminal;

private:
    system_api::CThread m_thread;
};
