/*
 * Runs the tests with log4cplus initialised for the whole run.
 */
#include <gtest/gtest.h>
#include <log4cplus/initializer.h>

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
