// Every class of the core module's table held to its forms, saved, restored
// and cloned through the framework's real factory, which loads the modules
// of the test configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/FrameworkFactory.h"
#include "support/RoundTrip.h"
#include "support/TempDir.h"
#include "test_paths.h"

namespace {

#define CLASS_ROW(typeId, cls, name, forms) {typeId, forms},

const std::vector<test_support::ClassRow> kKestrinRows = {
#define KESTRIN_CLASS CLASS_ROW
#include "kestrin_classes.def"
#undef KESTRIN_CLASS
};

// Where a stored operation's request and response come from.
const std::vector<test_support::ClassRow> kLoyaltyRows = {
#define MORVANE_CLASS CLASS_ROW
#include "morvane_classes.def"
#undef MORVANE_CLASS
};

TEST(KestrinRoundTrip, EveryClassComesBackWhole)
{
    test_support::CFrameworkFactory factory(test_support::ReadFile(KESTRIN_TEST_CONFIG),
                                            std::filesystem::path(KESTRIN_MODULE).parent_path().string());
    std::vector<test_support::ClassRow> children = kLoyaltyRows;
    children.insert(children.end(), kKestrinRows.begin(), kKestrinRows.end());
    for (const test_support::ClassRow& row : kKestrinRows)
        EXPECT_TRUE(test_support::RoundTrip(*factory, row, children)) << row.typeId;
}

}  // namespace
