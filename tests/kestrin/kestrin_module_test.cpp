// The core module's entry: its version and its class table's order.
#include "module_interface.h"
#include "support/FakeFactory.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// Loads the built library as a host would, through dlopen and its exported query_interface, and
// checks the interfaces it hands out. The expected class order comes from the same class table,
// included here with a macro that keeps only the type identifiers. Pointers obtained from the
// library are valid only until TearDown closes it.
typedef ulmarsh::Interface* (*QueryInterface)(const char* id);

// The class table's type identifiers, in registration order.
const std::vector<std::string> kTypeIds = {
#define KESTRIN_CLASS(typeId, cls, name, forms) typeId,
#include "kestrin_classes.def"
#undef KESTRIN_CLASS
};

class KestrinModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves functions at load, so a missing one fails here with its dlerror text
        // and not in the middle of a test.
        library = dlopen(KESTRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        query = reinterpret_cast<QueryInterface>(dlsym(library, "query_interface"));
        ASSERT_NE(nullptr, query);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no library to close.
        if (library != nullptr) dlclose(library);
    }

    void* library = nullptr;
    QueryInterface query = nullptr;
};

TEST_F(KestrinModule, ReportsItsVersionAndAnswersNothingElse)
{
    auto* info = static_cast<ulmarsh::IModuleInfo*>(query(ulmarsh::IModuleInfo::IID));
    ASSERT_NE(nullptr, info);
    int major = 0, minor = 0;
    info->GetVersion(&major, &minor);
    EXPECT_EQ(1, major);
    EXPECT_EQ(11, minor);
    EXPECT_EQ(2230, info->GetBuildNumber());
    // Two spaces before the day: the form __DATE__ gives a one-digit day.
    EXPECT_STREQ("Feb  9 2016", info->GetBuildDate());
    EXPECT_EQ(nullptr, query(ulmarsh::Interface::IID));
}

TEST_F(KestrinModule, RegistersItsClassesAndGivesMinusOneWhenTheFactoryRefuses)
{
    auto* init = static_cast<ulmarsh::IModuleInit*>(query(ulmarsh::IModuleInit::IID));
    ASSERT_NE(nullptr, init);
    auto* factory = new test_support::CFakeFactory();
    EXPECT_EQ(0, init->RegisterClasses(factory));
    EXPECT_EQ(kTypeIds, factory->RegisterCalls());
    init->UnregisterClasses(factory);
    EXPECT_EQ(std::vector<std::string>(kTypeIds.rbegin(), kTypeIds.rend()), factory->UnregisterCalls());

    // The third class refused: the walk stops there, the first two stay.
    auto* refusing = new test_support::CFakeFactory();
    refusing->FailRegistrationOf(kTypeIds[2]);
    EXPECT_EQ(-1, init->RegisterClasses(refusing));
    // The refused third call is recorded too, hence three identifiers.
    EXPECT_EQ(std::vector<std::string>(kTypeIds.begin(), kTypeIds.begin() + 3), refusing->RegisterCalls());
    init->UnregisterClasses(refusing);
    refusing->Release();
    factory->Release();
}

}  // namespace
