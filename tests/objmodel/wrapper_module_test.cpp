// Creators, module objects and a real module library loaded with dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object.h"
#include "support/FakeFactory.h"
#include "support/FakeSysObject.h"
#include "support/LogCapture.h"
#include "support/ModuleChecks.h"
#include "test_interfaces.h"
#include "test_paths.h"
#include "user_module.h"
#include "wrapper.h"

using namespace ulmarsh;
using namespace test_support;

namespace {

// Must equal the identifiers in the module library, whose registrations are compared with them.
constexpr const char* kFirst = "1A000000-0000-4000-8000-000000000001";
constexpr const char* kSecond = "2B000000-0000-4000-8000-000000000002";
constexpr const char* kThird = "3C000000-0000-4000-8000-000000000003";

class CThrowing : public CObject, public CInterfaceImpl<ITestA>
{
public:
    // By the time the body throws, both bases and m_text exist. The language then destroys those,
    // but does not run the destructor of CThrowing, so the clean-up depends on the parts alone.
    explicit CThrowing(ISysObject* node) : CObject(node), CInterfaceImpl<ITestA>(node), m_text(500, 'y')
    {
        throw std::runtime_error("constructor failed");
    }
    int Value() override { return 0; }

private:
    std::string m_text;
};

class CSimple : public CObject, public CInterfaceImpl<ITestA>
{
public:
    // A derived class without a TypeId of its own inherits this one, which is how CSimpleTwin
    // comes to repeat it.
    static constexpr const char* TypeId = kFirst;
    explicit CSimple(ISysObject* node) : CObject(node), CInterfaceImpl<ITestA>(node) {}
    int Value() override { return 3; }
};

// A second class whose table row repeats CSimple's type identifier.
class CSimpleTwin : public CSimple
{
public:
    using CSimple::CSimple;
};

class COther : public CSimple
{
public:
    // Hides the inherited identifier, so the same behaviour is registered as a different class.
    static constexpr const char* TypeId = kThird;
    using CSimple::CSimple;
};

TEST(Creator, ReturnsTheRootPartWithOneReference)
{
    CFakeSysObject* node = new CFakeSysObject("Simple", nullptr, nullptr, 0);
    Interface* root = CreateObjectOf<CSimple>(node);
    // The query adds a second reference, which is why the first Release below leaves 1 and the
    // second leaves 0 and ends the object.
    EXPECT_EQ(root, root->QueryInterface(Interface::IID));
    EXPECT_EQ(1, root->Release());
    EXPECT_EQ(0, root->Release());
    // What remains is the test's own reference; the object has returned those it took.
    EXPECT_EQ(1, node->RefCount());
    node->Release();
}

TEST(Creator, ThrowingConstructorLeaksNothing)
{
    CFakeSysObject* node = new CFakeSysObject("Throwing", nullptr, nullptr, 0);
    // The spare reference keeps the node alive if a part releases once too often: the count would
    // then read 1 instead of the test touching a deleted node.
    node->AddRef();
    EXPECT_THROW(CreateObjectOf<CThrowing>(node), std::runtime_error);
    EXPECT_EQ(2, node->RefCount()) << "every part gave its node reference back";
    EXPECT_EQ(8u, node->Registrations().size());
    // After unwinding, even the root part must no longer be found through the node.
    EXPECT_EQ(nullptr, node->FindPart(Interface::IID));
    node->Release();
    node->Release();
    // Anything left over is reported by LeakSanitizer at exit.
}

// A module object compiled into the test program itself.
class CLocalModule : public CUserModule
{
public:
    // The using declaration below makes AddClass callable from outside, so each test fills the
    // table of its own module object.
    CLocalModule() {}
    using CUserModule::AddClass;
};

TEST(UserModule, EmptyMapRegistersNothingAndGivesZero)
{
    CLocalModule module;
    CFakeFactory* factory = new CFakeFactory;
    EXPECT_EQ(0, module.RegisterClasses(factory));
    EXPECT_TRUE(factory->RegisterCalls().empty());
    factory->Release();
}

TEST(UserModule, NullArgumentsAreRefusedWithoutACrash)
{
    CLocalModule module;
    // With a class in the table, the -401 below comes from the null factory and not from having
    // nothing to register.
    module.AddClass<CSimple>();
    EXPECT_EQ(-401, module.RegisterClasses(nullptr));
    module.UnregisterClasses(nullptr);
    EXPECT_EQ(nullptr, module.QueryInterface(nullptr));
    int minor = 0;
    // A null output is skipped while the other one is still filled. The 4 comes from the
    // thisModuleVersion defined at the end of this test program.
    module.GetVersion(nullptr, &minor);
    EXPECT_EQ(4, minor);
}

TEST(UserModule, TableNamingATypeIdentifierTwiceIsRefused)
{
    CLocalModule module;
    module.AddClass<CSimple>();
    // COther stands between the two rows with the same identifier, so the repetition must be found
    // even when the rows are not added next to each other.
    module.AddClass<COther>();
    module.AddClass<CSimpleTwin>();
    CFakeFactory* factory = new CFakeFactory;
    test_support::CLogCapture log;
    EXPECT_EQ(-459, module.RegisterClasses(factory));
    // The table is checked as a whole before the first class reaches the factory, so a refusal
    // leaves nothing to undo.
    EXPECT_TRUE(factory->RegisterCalls().empty()) << "no class of the module is registered";
    EXPECT_EQ(1, log.Count(std::string("Тип ") + kFirst + " повторяется в таблице классов модуля", 40000)) << log.All();
    factory->Release();
}

TEST(UserModule, ClassesAreRegisteredUnderTheirTypeIdentifiers)
{
    CLocalModule module;
    module.AddClass<COther>();
    module.AddClass<CSimple>();
    CFakeFactory* factory = new CFakeFactory;
    EXPECT_EQ(0, module.RegisterClasses(factory));
    // COther with 3C was added first, yet 1A is registered first: the order follows the
    // identifiers, not the calls to AddClass.
    EXPECT_EQ((std::vector<std::string>{kFirst, kThird}), factory->RegisterCalls());
    // Ties a configured name to a type identifier, so that CreateObject can be called by name.
    factory->Configure("Simple", kFirst);
    SI<ITestA> simple(factory->CreateObject("Simple", ITestA::IID, nullptr), true);
    ASSERT_NE(nullptr, simple.Get());
    EXPECT_EQ(3, simple->Value());
    // The object goes before its class is unregistered and before the factory is released.
    simple.Release();
    module.UnregisterClasses(factory);
    factory->Release();
}

// Loads the library for each test and closes it afterwards. Code and virtual tables of the
// module's objects live in that library, so a test must drop them before TearDown.
class LoadedModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = dlopen(TEST_MODULE_PATH, RTLD_LAZY);
        ASSERT_NE(nullptr, handle) << dlerror();
        entry = reinterpret_cast<Interface* (*)(const char*)>(dlsym(handle, "query_interface"));
        ASSERT_NE(nullptr, entry);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, and then handle may still be null.
        if (handle) dlclose(handle);
    }
    void* handle = nullptr;
    Interface* (*entry)(const char*) = nullptr;
};

TEST_F(LoadedModule, QueryInterfaceAnswersOnlyTheModuleInterfaces)
{
    Interface* info = entry(IModuleInfo::IID);
    ASSERT_NE(nullptr, info);
    // Repeated calls give the same module object. Its count stays at 0, as the AddRef and Release
    // below show, so pointers from entry need no Release.
    EXPECT_EQ(info, entry(IModuleInfo::IID));
    EXPECT_NE(nullptr, entry(IModuleInit::IID));
    // Identifiers are matched exactly: a trailing space, different case or an empty text gets
    // null, and so does Interface itself.
    for (const char* other : {"ulmarsh::Interface", "", "ulmarsh::IModuleInfo ", "ulmarsh::imoduleinfo"})
        EXPECT_EQ(nullptr, entry(other)) << other;
    EXPECT_EQ(0, info->AddRef());
    EXPECT_EQ(0, info->Release());

    // These are the library's numbers, not the 1.4 of the test program, although both define
    // thisModuleVersion.
    EXPECT_EQ((CModuleVersion{1, 11, 2230, "Feb  9 2016"}), ReadModuleVersion(static_cast<IModuleInfo*>(info)));
    EXPECT_EQ(info, static_cast<IModuleInit*>(entry(IModuleInit::IID))->QueryInterface(IModuleInfo::IID));
}

TEST_F(LoadedModule, RegistrationStopsAtTheFirstError)
{
    IModuleInit* init = static_cast<IModuleInit*>(entry(IModuleInit::IID));
    CFakeFactory* factory = new CFakeFactory;
    factory->FailRegistrationOf(kSecond);
    EXPECT_EQ(-459, init->RegisterClasses(factory));
    // The refused class was still attempted, while kThird behind it was not.
    EXPECT_EQ((std::vector<std::string>{kFirst, kSecond}), factory->RegisterCalls());

    init->UnregisterClasses(factory);
    // Unregistering walks the whole table, including kThird, whose registration was never tried.
    EXPECT_EQ((std::vector<std::string>{kFirst, kSecond, kThird}), factory->UnregisterCalls());
    // Unregistered, the table is intact and registers again in byte order.
    EXPECT_EQ(-459, init->RegisterClasses(factory));
    factory->Release();

    // A second factory without the planned failure shows that the earlier stops left no state
    // behind in the module.
    CFakeFactory* clean = new CFakeFactory;
    EXPECT_EQ(0, init->RegisterClasses(clean));
    EXPECT_EQ((std::vector<std::string>{kFirst, kSecond, kThird}), clean->RegisterCalls());
    clean->Release();
}

TEST_F(LoadedModule, ObjectsOfTheModuleAndTheirExceptionsCrossTheBoundary)
{
    IModuleInit* init = static_cast<IModuleInit*>(entry(IModuleInit::IID));
    CFakeFactory* factory = new CFakeFactory;
    ASSERT_EQ(0, init->RegisterClasses(factory));
    factory->Configure("Good", kFirst);
    factory->Configure("Bad", kSecond);
    {
        // The inner scope ends the holder's life, so the live count can be checked at 0 right
        // after it.
        SI<ITestA> good(factory->CreateObject("Good", ITestA::IID, nullptr), true);
        ASSERT_NE(nullptr, good.Get());
        EXPECT_EQ(42, good->Value());
        EXPECT_EQ(1u, factory->LiveObjects());
    }
    EXPECT_EQ(0u, factory->LiveObjects());
    try {
        // The constructor throws inside the library and the test catches by type, so both sides
        // must agree on CException.
        factory->CreateObject("Bad", ITestA::IID, nullptr);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(-33, e.GetCode());
        EXPECT_EQ("class CFailingObject", e.GetDetail());
    }
    // The half-built object must not remain counted as live either.
    EXPECT_EQ(0u, factory->LiveObjects());
    init->UnregisterClasses(factory);
    factory->Release();
}

}  // namespace

// The test program is a module of its own for CLocalModule.
const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 4, 2230, "Feb  9 2016"};
