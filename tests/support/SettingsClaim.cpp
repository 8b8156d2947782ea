/*
 * Looks in the environment ctest gives a test for a resource group that lists qor_settings, and
 * records a failure in the running test when there is none.
 */
#include "SettingsClaim.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

void ExpectSettingsClaim()
{
    // ctest's names for what it allocated: CTEST_RESOURCE_GROUP_COUNT, and a
    // CTEST_RESOURCE_GROUP_<n> listing each group's resource types.
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    if (count == nullptr) return;
    const int groups = std::atoi(count);
    for (int group = 0; group < groups; ++group) {
        const char* types = std::getenv(("CTEST_RESOURCE_GROUP_" + std::to_string(group)).c_str());
        // Commas around the list and the name make only whole types match: "gpu,qor_settings" is
        // found as ",qor_settings,", while "qor_settings_old" is not.
        if (types != nullptr && std::string(",").append(types).append(",").find(",qor_settings,") != std::string::npos)
            return;
    }
    ADD_FAILURE() << "this test starts the kit, which reads the build's \"qor\" settings, but holds no slot of "
                     "qor_settings: give its tests ${QOR_READS_SETTINGS} (or ${QOR_WRITES_SETTINGS}) in their CMake";
}

}  // namespace test_support
