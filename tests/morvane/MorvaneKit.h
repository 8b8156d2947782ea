// The kit as the morvane tests use it: the real framework booted with the
// test configuration, which loads libmorvane.so.1, and every log line
// captured from the boot on.
#pragma once

#include <gtest/gtest.h>

#include "support/FrameworkHost.h"
#include "support/LogCapture.h"
#include "test_paths.h"

class MorvaneKit : public ::testing::Test
{
protected:
    test_support::CLogCapture log;
    test_support::CFrameworkHost host{FRAMEWORK_LIBRARY, MORVANE_TEST_CONFIG};
};
