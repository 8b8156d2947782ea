// The deadline of a test's own removal: about a second from now (the kit's
// repairs share RepairsUntil instead).
#pragma once

#include <chrono>

#include "common/repair_deadline.h"

namespace test_support {

inline RemovalDeadline RemovalBound()
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

}  // namespace test_support
