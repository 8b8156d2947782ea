// The client tests run with the TLS library set up as the module sets it up
// at its class registration (the legacy provider among others).
#include "th-lock.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    sslpp::SetupOpensslLocking();
    const int result = RUN_ALL_TESTS();
    sslpp::CleanupOpensslLocking();
    return result;
}
