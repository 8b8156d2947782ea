// The morvane module's class registration as a factory sees it, and the TLS
// library's set-up that comes and goes with it.

#include "CentreClient.h"
#include "MorvaneKit.h"
#include "test_paths.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "module_interface.h"
#include "module_loader_interface.h"
#include "morvane_connect_control_interface.h"
#include "morvane_interface.h"
#include "object_interface.h"
#include "object_stub_interface.h"

#include "support/FakeFactory.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qor_test {
namespace {

using ulmarsh::SI;

// The type identifiers of the module's class table, in its order.
std::vector<std::string> TableTypeIds()
{
    return {
#define MORVANE_CLASS(typeId, cls, name, forms) typeId,
#include "morvane_classes.def"
#undef MORVANE_CLASS
    };
}

bool Answers(ulmarsh::Interface* object, const char* interfaceId)
{
    ulmarsh::Interface* found = object->QueryInterface(interfaceId);
    if (found) found->Release();
    return found != nullptr;
}

// libmorvane.so.1 loaded on its own, as a factory other than the
// framework's meets it.
class ModuleRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library_ = dlopen(MORVANE_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto query = reinterpret_cast<ulmarsh::Interface* (*)(const char*)>(dlsym(library_, "query_interface"));
        ASSERT_NE(query, nullptr);
        init_ = static_cast<ulmarsh::IModuleInit*>(query(ulmarsh::IModuleInit::IID));
        ASSERT_NE(init_, nullptr);
    }

    void TearDown() override
    {
        factory_->Release();
        if (library_) dlclose(library_);
    }

    void* library_ = nullptr;
    ulmarsh::IModuleInit* init_ = nullptr;
    test_support::CFakeFactory* factory_ = new test_support::CFakeFactory;
};

TEST_F(ModuleRegistration, FactoryReceivesEveryRowInByteOrder)
{
    const std::vector<std::string> rows = TableTypeIds();
    EXPECT_EQ(init_->RegisterClasses(factory_), 0);
    EXPECT_EQ(factory_->RegisterCalls(), rows);
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_TRUE(std::adjacent_find(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
                    return std::strcmp(a.c_str(), b.c_str()) >= 0;
                }) == rows.end());
    EXPECT_EQ(rows.front(), "041C0E18-7BCF-4624-B2DB-43ACEF4C3E41");
    EXPECT_EQ(rows.back(), "FF801474-2E2C-488e-BA4E-B7E7191D70D5");
    for (const char* typeId : {"19EFA86F-1B74-4b23-AABB-FF3C0940F343", "28BF73DB-9620-474e-B220-02DB89AC877C",
                               "64422DDB-C47D-4718-BFCD-4DA4A5A091F8", "A801220B-1238-426a-A6A1-457F5E24DB79"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), typeId), rows.end()) << typeId;
    init_->UnregisterClasses(factory_);
    EXPECT_EQ(factory_->UnregisterCalls(), rows);
}

TEST_F(ModuleRegistration, RefusedFifthRowKeepsTheFourBefore)
{
    const std::vector<std::string> rows = TableTypeIds();
    ASSERT_GT(rows.size(), 6u);
    factory_->FailRegistrationOf(rows[4]);
    EXPECT_EQ(init_->RegisterClasses(factory_), -459);
    EXPECT_EQ(factory_->RegisterCalls(), std::vector<std::string>(rows.begin(), rows.begin() + 5));
    // A type identifier already taken is refused: the first four are.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(factory_->RegisterClass(rows[i].c_str(), nullptr), i < 5 ? -459 : 0) << rows[i];
    init_->UnregisterClasses(factory_);
}

// The real-time client and the test double are each made by their own type
// identifier: each answers its own interface and not the other's.
TEST_F(ModuleRegistration, ClientTypeIdsCreateTheirClasses)
{
    ASSERT_EQ(init_->RegisterClasses(factory_), 0);
    struct Row
    {
        const char* typeId;
        const char* answers;
        const char* refuses;
    };
    const Row rows[] = {
        {"28BF73DB-9620-474e-B220-02DB89AC877C", loyalty::IMorvaneConnectControl::IID, ulmarsh::IObjectStub::IID},
        {"19EFA86F-1B74-4b23-AABB-FF3C0940F343", ulmarsh::IObjectStub::IID, loyalty::IMorvaneConnectControl::IID},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typeId);
        SI<loyalty::IMorvane> client;
        client.Attach(
            static_cast<loyalty::IMorvane*>(factory_->CreateByClassId(row.typeId, loyalty::IMorvane::IID, nullptr)));
        ASSERT_TRUE(client.Get());
        EXPECT_TRUE(Answers(client.Get(), row.answers));
        EXPECT_FALSE(Answers(client.Get(), row.refuses));
        EXPECT_STREQ(SI<ulmarsh::IObject>(client.Get())->GetClassId(), row.typeId);
    }
    init_->UnregisterClasses(factory_);
}

class ModuleReload : public MorvaneKit
{};

// Unregistering the module undoes its TLS set-up only so far that a new
// registration brings it back: the client speaks TLS as before.
TEST_F(ModuleReload, TlsWorksAfterRegisteringAgain)
{
    TestCentre centre{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    ASSERT_TRUE(centre.Start()) << centre.Error();
    SI<ulmarsh::IModuleLoader> loader(host.Factory());
    ASSERT_TRUE(loader.Get());
    loader->UnloadModule("morvane");
    EXPECT_EQ(loader->GetModuleInfo("morvane"), nullptr);
    ASSERT_TRUE(loader->LoadModule("morvane"));

    SI<loyalty::IMorvane> client = host.Create<loyalty::IMorvane>("BatchLoaderMorvane");
    ASSERT_TRUE(client.Get());
    Configure(client.Get(), centre, CertFile("legacy.p12"));
    ASSERT_EQ(client->Init(), 0) << log.All();
    EXPECT_EQ(client->Echo(), 0) << log.All();
    EXPECT_EQ(client->UnInit(), 0);
}

}  // namespace
}  // namespace qor_test
