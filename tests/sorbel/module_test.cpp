// The module entry of libsorbel.so.1.
#include <dlfcn.h>

#include "SorbelTest.h"
#include "module_interface.h"
#include "test_paths.h"

namespace sorbel_test {
namespace {

// Tests the library from two sides. The first test loads it with dlopen and asks its
// query_interface export for interfaces by id, expecting null for one the module entry does not
// offer. The ProviderObject test goes through Open() instead and sets two providers on one
// database file, where a table made by one must be seen by the other.
TEST(SorbelModule, AnswersItsModuleInterfaces)
{
    void* library = dlopen(SORBEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    typedef ulmarsh::Interface* (*QueryInterface)(const char*);
    auto query = reinterpret_cast<QueryInterface>(dlsym(library, "query_interface"));
    ASSERT_NE(nullptr, query);
    auto* info = static_cast<ulmarsh::IModuleInfo*>(query(ulmarsh::IModuleInfo::IID));
    ASSERT_NE(nullptr, info);
    // Neither start value is the expected one, so a GetVersion that writes nothing fails the test.
    int major = 0, minor = -1;
    info->GetVersion(&major, &minor);
    EXPECT_EQ(1, major);
    EXPECT_EQ(0, minor);
    EXPECT_EQ(2230, info->GetBuildNumber());
    EXPECT_STREQ("Feb  9 2016", info->GetBuildDate());
    EXPECT_NE(nullptr, query(ulmarsh::IModuleInit::IID));
    EXPECT_EQ(nullptr, query("sqlite_objects::ISpecificDataProvider_V4"));
    dlclose(library);
}

class ProviderObject : public SorbelTest
{};

TEST_F(ProviderObject, IsCreatedByTheFrameworkUnderItsName)
{
    Provider provider = Open();
    ASSERT_TRUE(provider.Get());
    EXPECT_STREQ("QorDb", ulmarsh::SI<ulmarsh::IObject>(provider.Get())->GetConfigName());
    EXPECT_STREQ("3A3ACC73-C582-45c3-A793-D032CC627AD7", ulmarsh::SI<ulmarsh::IObject>(provider.Get())->GetClassId());
    // Two objects are two connections of one file.
    Provider other = Open();
    ASSERT_TRUE(other.Get());
    EXPECT_NE(provider.Get(), other.Get());
    // Starts true, so the first lookup has to write false itself.
    bool exists = true;
    EXPECT_EQ(0, provider->TableExists("t", &exists));
    EXPECT_FALSE(exists);
    Exec(other, "CREATE TABLE T(ChequeID)");
    // Lookups ignore case: table T is found as t, and below column ChequeID as chequeid.
    EXPECT_EQ(0, provider->TableExists("t", &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(0, provider->ColumnExists("T", "chequeid", &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(0, provider->ColumnExists("T", "rowcert", &exists));
    EXPECT_FALSE(exists);
    // A missing table is no error: the call returns 0 and reports no column.
    EXPECT_EQ(0, provider->ColumnExists("missing", "rowcert", &exists));
    EXPECT_FALSE(exists);
    EXPECT_EQ(-21, provider->TableExists(nullptr, &exists));
}

}  // namespace
}  // namespace sorbel_test
