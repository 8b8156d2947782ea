// Every class of the module's table set, saved, restored and cloned through
// the framework's real factory, which loads libmorvane.so.1 from the test
// configuration; and what the items do when the configuration's "Collection"
// names a class nobody registered.
#include <gtest/gtest.h>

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
#include "test_paths.h"

using test_support::CFrameworkFactory;
using ulmarsh::SI;

namespace {

// The module's class table.
const std::vector<test_support::ClassRow> kMorvaneRows = {
#define MORVANE_CLASS(typeId, cls, name, forms) {typeId, forms},
#include "morvane_classes.def"
#undef MORVANE_CLASS
};

// The classes whose hand-written forms take one kind of child or list entry:
// a response is linked to a plain transaction, and the lists hold items of
// their kind.
const test_support::ChildClasses kChildClasses = {
    {"Transaction", "FF801474-2E2C-488e-BA4E-B7E7191D70D5"},
    {"Extensions", "87A6EBA5-A7AA-4642-84BA-15E9584AF755"},
    {"Payment", "CF0E0EB3-2956-43f3-B54A-A53AA244AB8B"},
    {"Cheque", "BA6C3836-4947-46d4-993C-9776C87B2FD8"},
    {"ChequeItemAttr", "862CB627-3FA8-49fc-B4BE-2D324E97087C"},
    {"CardInfo", "41877FB1-2C6C-4a50-9856-8837B6A2CFAC"},
    {"FmtCardInfo", "7B7D1FF3-9DAD-49d0-9849-FF63F9C6C35A"},
    {"EventInfo", "98A9D010-9C03-4f82-B4B9-DC2B09CACA42"},
    {"AccStatementInfo", "400CE45E-DA25-4017-9892-7B70BF4DD3B8"},
};

std::string ModuleDirectory()
{
    return std::filesystem::path(MORVANE_MODULE).parent_path().string();
}

TEST(MorvaneRoundTrip, EveryClassComesBackWhole)
{
    CFrameworkFactory factory(test_support::ReadFile(MORVANE_TEST_CONFIG), ModuleDirectory());
    // The classes with properties; the others (the card mapper) are there to
    // fill their properties.
    for (const test_support::ClassRow& row : kMorvaneRows) {
        if ((row.forms & ulmarsh::kPropertySet) == 0) continue;
        EXPECT_TRUE(test_support::RoundTrip(*factory, row, kMorvaneRows, kChildClasses));
    }
}

// A position and a statement line cannot live without their lists; a deal
// type, a product group and an extension are made with their lists empty.
TEST(MorvaneRoundTrip, UnknownCollectionClass)
{
    std::string config = test_support::ReadFile(MORVANE_TEST_CONFIG);
    const std::string known = "name=\"Collection\" typeid=\"99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0\"";
    ASSERT_NE(std::string::npos, config.find(known));
    config.replace(config.find(known), known.size(),
                   "name=\"Collection\" typeid=\"00000000-0000-0000-0000-000000000000\"");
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
