// CQorTester: what the two tester threads share: index, kit type, terminal
// choice and the thread itself.
#pragma once

#include <string>

#include "common/linux/Thread.h"
#include "qor_object.h"

class CQorTester {
public:
    CQorTester(int index, IQorObject::InterfaceType type, bool randomTerminal)
        : m_index(index), m_type(type), m_randomTerminal(randomTerminal) {}
    virtual ~CQorTester() {}
    CQorTester(const CQorTester&) = delete;
    CQorTester& operator=(const CQorTester&) = delete;

    // Runs function(this, stop flag) on the tester's thread.
    void Start(system_api::ThreadFunction function) { m_thread.Start(function, this); }
    // Asks the thread to end; with wait, also joins it.
    void Stop(bool wait) { m_thread.Stop(wait ? 0 : system_api::CThread::NO_WAIT); }

protected:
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
