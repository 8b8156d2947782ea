// The core module's entry: its version and its class table's order.
#include "module_interface.h"
#include "support/FakeFactory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

typedef ulmarsh::Interface* (*QueryInterface)(const char* id);

const char* const kChequeBuilderType = "8BF63749-2A93-4bd3-9593-1428FC6E5F08";

class KestrinModule : public ::testing::Test {
protected:
    void SetUp() override {
        library = dlopen(KESTRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        query = reinterpret_cast<QueryInterface>(dlsym(library, "query_interface"));
        ASSERT_NE(nullptr, query);
    }
    void TearDown() override {
        if (library != nullptr) dlclose(library);
    }

    void* library = nullptr;
    QueryInterface query = nullptr;
};

TEST_F(KestrinModule, ReportsItsVersionAndAnswersNothingElse) {
    auto* info = static_cast<ulmarsh::IModuleInfo*>(query(ulmarsh::IModuleInfo::IID));
    ASSERT_NE(nullptr, info);
    int major = 0, minor = 0;
    info->GetVersion(&major, &minor);
    EXPECT_EQ(1, major);
    EXPECT_EQ(11, minor);
    EXPECT_EQ(2230, info->GetBuildNumber());
    EXPECT_STREQ("Feb  9 2016", info->GetBuildDate());
    EXPECT_EQ(nullptr, query(ulmarsh::Interface::IID));
}

TEST_F(KestrinModule, RegistersItsClassesAndGivesMinusOneWhenTheFactoryRefuses) {
    auto* init = static_cast<ulmarsh::IModuleInit*>(query(ulmarsh::IModuleInit::IID));
    ASSERT_NE(nullptr, init);
    auto* factory = new test_support::CFakeFactory();
    EXPECT_EQ(0, init->RegisterClasses(factory));
    EXPECT_EQ(std::vector<std::string>{kChequeBuilderType}, factory->RegisterCalls());
    init->UnregisterClasses(factory);
    EXPECT_EQ(std::vector<std::string>{kChequeBuilderType}, factory->UnregisterCalls());

    factory->FailRegistrationOf(kChequeBuilderType);
    EXPECT_EQ(-1, init->RegisterClasses(factory));
    factory->Release();
}

}  // namespace
