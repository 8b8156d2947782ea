// Objects: one reference count behind every part, the teardown order, the
// interface map and the object manager.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config_scope.h"
#include "interface_impl.h"
#include "object.h"
#include "support/FakeFactory.h"
#include "support/FakeSysObject.h"
#include "test_interfaces.h"
#include "wrapper.h"

using namespace ulmarsh;
using namespace test_support;

namespace {

// Shared by the test objects and the test bodies, as an object can report its own destruction only
// to something that outlives it. SetUp empties it.
std::vector<std::string> events;

class CTwoParts : public CObject, public CInterfaceImpl<ITestA>, public CInterfaceImpl<ITestB>
{
public:
    explicit CTwoParts(ISysObject* node) : CObject(node), CInterfaceImpl<ITestA>(node), CInterfaceImpl<ITestB>(node) {}
    ~CTwoParts() override { events.push_back("destructor"); }
    int Value() override { return 1; }
    int Other() override { return 2; }
    // Runs before the destructors, while the members of the derived class are still alive;
    // recording m_name demonstrates that.
    void OnDestroy() override
    {
        events.push_back("OnDestroy " + m_name);
        // A reference taken and dropped while tearing down must not delete
        // the object again.
        EXPECT_EQ(0x7FFFFFFF, CObject::AddRef()) << "the count stays frozen";
        // Release returns the same frozen value, so the pair cannot bring the count to zero and
        // start a second teardown.
        EXPECT_EQ(0x7FFFFFFF, CObject::Release());
    }

private:
    std::string m_name = "alive";
};

// Two parts of one identifier: the one of the class constructed last answers.
template <int N>
class CValuePart : public CInterfaceImpl<ITestA>
{
public:
    explicit CValuePart(Interface* node) : CInterfaceImpl<ITestA>(node) {}
    int Value() override { return N; }
};

// This class and the one derived from it each bring their own ITestA part. Different values of N
// keep the two bases distinct types, and each Value() overrides only its own part.
class CBaseClass : public CObject, public CValuePart<1>
{
public:
    explicit CBaseClass(ISysObject* node) : CObject(node), CValuePart<1>(node) {}
};

class CDerivedClass : public CBaseClass, public CValuePart<2>
{
public:
    explicit CDerivedClass(ISysObject* node) : CBaseClass(node), CValuePart<2>(node) {}
};

class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        events.clear();
        factory = new CFakeFactory;
        // The test holds one reference on the node; every object built on it adds its own.
        node = factory->NewNode("Obj", nullptr);
    }
    void TearDown() override
    {
        node->Release();
        // Once the node is gone only the fixture's reference may remain. A larger number means
        // that the test left an object or a node behind.
        EXPECT_EQ(1, factory->RefCount());
        factory->Release();
    }
    CFakeFactory* factory;
    CFakeSysObject* node;
};

TEST_F(ObjectTest, EveryPartReachesOneCount)
{
    // CreateObjectOf returns the object with one reference, owned by the caller, so the AddRef
    // below gives 2.
    Interface* root = CreateObjectOf<CTwoParts>(node);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(2, root->AddRef());
    EXPECT_EQ(1, root->Release());

    // Each part queries for the next one; all of them count on the same count.
    const char* ids[] = {IObject::IID, IPushError::IID, ITestA::IID, ITestB::IID, Interface::IID};
    std::vector<Interface*> parts;
    Interface* through = root;
    // Counts the creator's reference plus one for each successful query. After the first query it
    // is 2, so the extra AddRef gives 3 and Release goes back to 2; after all five it is 6.
    int expected = 1;
    for (const char* id : ids) {
        Interface* part = through->QueryInterface(id);
        ASSERT_NE(nullptr, part) << id;
        ++expected;
        EXPECT_EQ(expected + 1, part->AddRef()) << id;
        EXPECT_EQ(expected, part->Release()) << id;
        parts.push_back(part);
        // The next query starts from the part just found, so each identifier must be reachable
        // from a different part and not only from the root.
        through = part;
    }
    // The last part is the plain Interface and the first is IObject, so both conversions cross to
    // another part. The temporaries give their references back at once.
    EXPECT_EQ(1, SI<ITestA>(parts.back())->Value());
    EXPECT_EQ(2, SI<ITestB>(parts.front())->Other());
    for (Interface* part : parts) part->Release();
    EXPECT_TRUE(events.empty());
    // The five queried references are already returned, so this one is the last and triggers the
    // teardown.
    EXPECT_EQ(0, root->Release());
    EXPECT_EQ((std::vector<std::string>{"OnDestroy alive", "destructor"}), events);
}

// References taken and dropped on several threads at once all count: the
// object goes once, with the last reference.
TEST_F(ObjectTest, ReferencesFromSeveralThreadsCountOnOneCount)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    SI<ITestA> a(CreateObjectOf<CTwoParts>(node), true);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The threads share a plain pointer. The reference held by a keeps the count at 1 or above
        // throughout, so none of the 80000 AddRef and Release pairs can delete the object.
        ITestA* part = a.Get();
        threads.emplace_back([part] {
            for (int i = 0; i < kRounds; ++i) {
                part->AddRef();
                part->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(events.empty());
    // With the threads joined only the reference in a is left, so this must give exactly 2; a lost
    // or doubled update would show as another number.
    EXPECT_EQ(2, a->AddRef());
    EXPECT_EQ(1, a->Release());
    EXPECT_EQ(0, a.Release());
    EXPECT_EQ((std::vector<std::string>{"OnDestroy alive", "destructor"}), events);
}

TEST_F(ObjectTest, NewObjectCountsZeroUntilTheCreatorsQuery)
{
    CObjectWrapper<CTwoParts>* object = new CObjectWrapper<CTwoParts>(node);
    // From zero to one and back to zero, which already deletes the object. It must not be touched
    // after the Release below.
    EXPECT_EQ(1, object->CObject::AddRef());
    EXPECT_EQ(0, object->CObject::Release());
    EXPECT_EQ((std::vector<std::string>{"OnDestroy alive", "destructor"}), events);
}

TEST_F(ObjectTest, OnDestroyRunsOnceEvenWhenItTakesAReference)
{
    SI<ITestA> a(CreateObjectOf<CTwoParts>(node), true);
    // Converting to another interface takes a reference of its own, so releasing a leaves the
    // object alive.
    SI<ITestB> b(a);
    a.Release();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(0, b.Release());
    EXPECT_EQ((std::vector<std::string>{"OnDestroy alive", "destructor"}), events);
}

TEST_F(ObjectTest, SysObjectQueryGivesTheNodeWithAReference)
{
    SI<Interface> object(CreateObjectOf<CTwoParts>(node), true);
    const int nodeRefs = node->RefCount();
    Interface* answer = object->QueryInterface(ISysObject::IID);
    // The answer is the node itself, not a part of the object, and the caller owns the added
    // reference.
    EXPECT_EQ(static_cast<Interface*>(node), answer);
    EXPECT_EQ(nodeRefs + 1, node->RefCount());
    answer->Release();
}

TEST_F(ObjectTest, UnknownIdentifierGivesNullAndKeepsTheLastError)
{
    CObjectWrapper<CTwoParts>* object = new CObjectWrapper<CTwoParts>(node);
    // The wrapper starts at zero, so this pointer takes the first reference and deletes the object
    // at the end of the test.
    SI<Interface> hold(Root(object));
    object->SetError(-5, "before");
    const int before = node->RefCount();
    // Covers an unknown name, an empty one, a known one in the wrong letter case and a null
    // pointer. All give null without recording an error.
    for (const char* id : {"test::INothing", "", "ulmarsh::iobject_v6", static_cast<const char*>(nullptr)})
        EXPECT_EQ(nullptr, object->QueryInterface(id)) << (id ? id : "NULL");
    EXPECT_STREQ("before", object->GetLastErrorText(-5));
    EXPECT_EQ(before, node->RefCount());
}

TEST_F(ObjectTest, LastRegistrationOfAnIdentifierWins)
{
    node->AddRef();  // keep the node to read its history after the object
    SI<ITestA> a(CreateObjectOf<CDerivedClass>(node), true);
    EXPECT_EQ(2, a->Value());
    a.Release();
    // Parts register in construction order, bases first, and unregister in reverse. ITestA appears
    // twice each way, one entry for each class that brings it.
    const std::vector<std::string> expected = {"+ulmarsh::IObject_V6", "+ulmarsh::IPushError", "+ulmarsh::Interface",
                                               "+test::ITestA(1.1)",   "+test::ITestA(1.1)",   "-test::ITestA(1.1)",
                                               "-test::ITestA(1.1)",   "-ulmarsh::Interface",  "-ulmarsh::IPushError",
                                               "-ulmarsh::IObject_V6"};
    EXPECT_EQ(expected, node->Registrations());
    // The node outlives the object here, so it must not keep a pointer to a destroyed part.
    EXPECT_EQ(nullptr, node->FindPart(ITestA::IID));
    node->Release();
}

TEST_F(ObjectTest, KnownToTheObjectManagerOnlyWithFactoryAndIdentifier)
{
    SI<IObject> managed(CreateObjectOf<CTwoParts>(node), true);
    EXPECT_TRUE(factory->IsRegistered(managed.Get()));

    CFakeSysObject* noId = factory->NewNode("NoId", nullptr, false);
    SI<IObject> unmanaged(CreateObjectOf<CTwoParts>(noId), true);
    noId->Release();
    EXPECT_FALSE(factory->IsRegistered(unmanaged.Get()));
    // Two objects are alive, but only the one with an identifier is counted by the manager.
    EXPECT_EQ(1u, factory->LiveObjects());

    // An identifier but no factory: nobody to tell, and no call through NULL.
    CFakeSysObject* noFactory = new CFakeSysObject("NoFactory", nullptr, nullptr, 77);
    SI<IObject> alone(CreateObjectOf<CTwoParts>(noFactory), true);
    noFactory->Release();
    EXPECT_EQ(77, *alone->GetId());
    EXPECT_EQ(1u, factory->LiveObjects());

    // Releasing the object also takes it off the manager's list.
    managed.Release();
    EXPECT_EQ(0u, factory->LiveObjects());
}

TEST_F(ObjectTest, FactoryWithoutObjectManagerFailsTheConstructionCleanly)
{
    CFakeFactory* bare = new CFakeFactory(false);
    // The node has an identifier while its factory has no object manager, which is the combination
    // that throws.
    CFakeSysObject* bareNode = bare->NewNode("Obj", nullptr);
    try {
        CreateObjectOf<CTwoParts>(bareNode);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(-401, e.GetCode());
    }
    // The constructor threw, so the destructor of CTwoParts never runs; the bases already built
    // have to return their references themselves.
    EXPECT_EQ(1, bareNode->RefCount()) << "every reference on the node was given back";
    // Three registrations and three removals. The ITestA and ITestB parts are not among them,
    // because CObject is constructed first and fails.
    EXPECT_EQ(6u, bareNode->Registrations().size()) << "three parts registered and unregistered";
    bareNode->Release();
    bare->Release();
}

TEST_F(ObjectTest, NullNodeThrowsMinus401)
{
    try {
        CreateObjectOf<CTwoParts>(nullptr);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(-401, e.GetCode());
    }
}

TEST_F(ObjectTest, ConfigScopeLeavesTheCursorOnTheObjectsElement)
{
    CObjectWrapper<CTwoParts>* object = new CObjectWrapper<CTwoParts>(node);
    SI<Interface> hold(Root(object));
    {
        // The two steps down below are not undone by hand: leaving the block takes the cursor from
        // depth 2 back to 0.
        CConfigScope scope(object);
        EXPECT_TRUE(object->EnterConfigChild("a"));
        EXPECT_TRUE(object->EnterConfigChild("b"));
        EXPECT_EQ(2, node->ConfigDepth());
    }
    EXPECT_EQ(0, node->ConfigDepth());
}

TEST_F(ObjectTest, NodeOperationsAreForwarded)
{
    SI<IObject> object(CreateObjectOf<CTwoParts>(node), true);
    EXPECT_EQ(static_cast<IFactory*>(factory), object->GetFactory());
    EXPECT_STREQ("Obj", object->GetConfigName());
    object->SetObjectName("Renamed");
    EXPECT_STREQ("Renamed", node->GetObjectName());
    object->SetEnvVar("x", "1");
    EXPECT_STREQ("1", object->GetEnvVar("x", "", 1));
    // Compares the identifiers behind the two pointers, not the pointers themselves.
    EXPECT_EQ(*node->GetId(), *object->GetId());
    EXPECT_EQ(0, object->OnCreate());
}

}  // namespace
