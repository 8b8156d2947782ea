#include "qor_tester.h"

#include <cstdlib>

std::string CQorTester::Terminal() const { return std::to_string(m_randomTerminal ? rand() % 10 + 1 : m_index + 1); }

std::string CQorTester::Line(const std::string& text) const {
    return "TesterThread " + std::to_string(m_index) + ": " + text;
}
