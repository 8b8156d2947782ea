// Every class of the module's table set, saved, restored and cloned through
// the framework's real factory, which loads libmorvane.so.1 from the test
// configuration; and what the items do when the configuration's "Collection"
// names a class nobody registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "acc_statement_item_interface.h"
#include "cheque_item_interface.h"
#include "deal_type_interface.h"
#include "extension_interface.h"
#include "product_group_interface.h"
#include "support/FrameworkFactory.h"
#include "support/RoundTrip.h"
#include "support/TempDir.h"

using test_support::CFrameworkFactory;
using ulmarsh::SI;

namespace {

std::vector<test_support::ClassRow> ItemRows(std::vector<test_support::ClassRow> rows) {
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const test_support::ClassRow& row) { return (row.forms & ulmarsh::kPropertySet) == 0; }),
               rows.end());
    return rows;
}

// The rows of the classes with properties: the loyalty items.
const std::vector<test_support::ClassRow> kMorvaneRows = ItemRows({
#define MORVANE_CLASS(typeId, cls, name, forms) {typeId, forms},
#include "morvane_classes.def"
#undef MORVANE_CLASS
});

std::string ModuleDirectory() { return std::filesystem::path(MORVANE_MODULE).parent_path().string(); }

TEST(MorvaneRoundTrip, EveryClassComesBackWhole) {
    CFrameworkFactory factory(test_support::ReadFile(MORVANE_TEST_CONFIG), ModuleDirectory());
    test_support::ExpectRoundTrips(*factory, kMorvaneRows);
}

// A position and a statement line cannot live without their lists; a deal
// type, a product group and an extension are made with their lists empty.
TEST(MorvaneRoundTrip, UnknownCollectionClass) {
    std::string config = test_support::ReadFile(MORVANE_TEST_CONFIG);
    const std::string known = "name=\"Collection\" typeid=\"99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0\"";
    ASSERT_NE(std::string::npos, config.find(known));
    config.replace(config.find(known), known.size(), "name=\"Collection\" typeid=\"00000000-0000-0000-0000-000000000000\"");
    CFrameworkFactory factory(config, ModuleDirectory());
    const auto create = [&](const char* name, const char* id) {
        return SI<ulmarsh::Interface>(factory->CreateObject(name, id, nullptr), true);
    };

    EXPECT_EQ(nullptr, create("ChequeItem", loyalty::IChequeItem::IID).Get());
    EXPECT_EQ(nullptr, create("AccStatementItem", loyalty::IAccStatementItem::IID).Get());

    SI<loyalty::IDealType> dealType(create("DealType", loyalty::IDealType::IID));
    ASSERT_NE(nullptr, dealType.Get());
    EXPECT_EQ(nullptr, dealType->GetCondRules());
    EXPECT_EQ(nullptr, dealType->GetDiscRules());

    SI<loyalty::IProductGroup> group(create("ProductGroup", loyalty::IProductGroup::IID));
    ASSERT_NE(nullptr, group.Get());
    EXPECT_NE(nullptr, group->GetProducts());
    EXPECT_NE(nullptr, group->GetTemplates());
    EXPECT_EQ(nullptr, group->GetClassifiers());

    SI<loyalty::IExtension> extension(create("Extension", loyalty::IExtension::IID));
    ASSERT_NE(nullptr, extension.Get());
    EXPECT_EQ(nullptr, extension->GetParams());
    // The parameter operations reach the missing list through the framework's
    // smart pointer.
    EXPECT_THROW(extension->GetParamCount(), ulmarsh::CException);
    EXPECT_THROW(extension->AddParam("a", "1"), ulmarsh::CException);
}

}  // namespace
