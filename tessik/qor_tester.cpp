/*
 * Builds the testers' texts and runs their work so that a std::exception becomes a printed line
 * and does not leave the thread body.
 */
#include "qor_tester.h"

#include <cstdlib>
#include <exception>

#include "console.h"

std::string CQorTester::Terminal() const
{
    // A draw of 29 gives 29 % 10 + 1, so "10"; index 0 gives "1".
    return std::to_string(m_randomTerminal ? rand() % 10 + 1 : m_index + 1);
}

std::string CQorTester::Line(const std::string& text) const
{
    return "TesterThread " + std::to_string(m_index) + ": " + text;
}

int CQorTester::ThreadProc(void* context, const std::atomic<bool>& stop)
{
    CQorTester* tester = static_cast<CQorTester*>(context);
    try {
        tester->Run(stop);
    } catch (const std::exception& error) {
        PrintLine("TesterThread " + std::to_string(tester->m_index) + error.what());
    }
    return 0;
}
