// The factory: class registry, creation by configured name, shared objects,
// the object, path and thread registries, Shutdown's report.
#include "support/LogCapture.h"
#include "sys_object.h"
#include "test_factory.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <thread>

using test_probe::IProbe;
using test_probe::TestFactory;
using test_support::CLogCapture;
using ulmarsh::Interface;
using ulmarsh::SI;

namespace {

// The same names recur at several depths, and each "level" value tells which element a lookup
// took. In names, types and settings, "{kind:Placed}" stands for the variable kind, with Placed as
// the text used while it is unset. Adding, reordering or renaming elements here can change the
// result of several tests at once.
const char* const kFactoryConfig = R"(<?xml version="1.0" encoding="windows-1251" standalone="yes"?>
<WYR_Config version="2.0">
  <common/>
  <object name="Factory">
    <object name="Probe" typeid="PROBE">
      <config Greeting="{Greeting:hello}" dbpath="{profile}base/qor.db3"/>
      <object name="Child" typeid="PROBE"><config level="under-probe"/></object>
      <object name="Late" typeid="PROBE"><config level="literal-first"/></object>
      <object name="{late:Late}" typeid="PROBE"><config level="placeholder-late"/></object>
    </object>
    <object name="QOR" typeid="PROBE">
      <object name="Morvane" typeid="PROBE"><config level="under-qor"/></object>
      <object name="{kind:Placed}" typeid="PROBE"><config level="placeholder"/></object>
      <object name="Placed" typeid="PROBE"><config level="literal"/></object>
    </object>
    <object name="Collection" typeid="PROBE"><config level="factory"/></object>
    <object name="Shared" typeid="PROBE" shared="true"/>
    <object name="SharedFails" typeid="PROBE" shared="true"><config OnCreateResult="-77"/></object>
    <object name="NotShared" typeid="PROBE" shared="True"/>
    <object name="NotSharedEither" typeid="PROBE" shared="1"/>
    <object name="Failing" typeid="PROBE"><config OnCreateResult="-77"/></object>
    <object name="NoType"/>
    <object name="UnknownType" typeid="NOPE"/>
    <object name="Dup" typeid="PROBE"><config level="first"/></object>
    <object name="Dup" typeid="PROBE"><config level="second"/></object>
  </object>
  <object name="RootOnly" typeid="PROBE"><config level="root"/></object>
  <object name="Collection" typeid="PROBE"><config level="root"/></object>
</WYR_Config>)";

// Makes nothing: the tests use its address to see which creator the registry holds, and its null
// result to make a creation fail.
Interface* Fake(ulmarsh::ISysObject*)
{
    return nullptr;
}

// A second creator with an address of its own, so that a replaced entry can be told from a kept
// one.
Interface* OtherFake(ulmarsh::ISysObject*)
{
    return nullptr;
}

// RegisterClass refuses a type that is taken, while OverrideClass replaces its creator and returns
// the one it displaced. Each call's result shows the state the previous one left, so the order of
// the calls matters.
TEST(Factory, RegistryKeepsTheFirstCreatorUntilOverridden)
{
    TestFactory factory(kFactoryConfig);
    CLogCapture log;
    EXPECT_EQ(0, factory->RegisterClass("X", &Fake));
    EXPECT_EQ(-459, factory->RegisterClass("X", &OtherFake));
    EXPECT_EQ(1, log.Count("Тип X уже был зарегистрирован ", 40100));
    // Getting Fake back proves that the refused registration above did not replace it.
    EXPECT_EQ(&Fake, factory->OverrideClass("X", &OtherFake));
    EXPECT_EQ(&OtherFake, factory->OverrideClass("X", &Fake));
    // Overriding a type that has no creator returns null and adds nothing: the UnregisterClass
    // below still answers -458 for Y.
    EXPECT_EQ(nullptr, factory->OverrideClass("Y", &Fake));
    EXPECT_EQ(-458, factory->UnregisterClass("Y"));
    EXPECT_EQ(0, factory->UnregisterClass("X"));
    EXPECT_EQ(-458, factory->UnregisterClass("X"));
    // Type identifiers are exact texts.
    EXPECT_EQ(0, factory->UnregisterClass("PROBE"));
    // The element named Probe is still found. It is its typeid, PROBE, that has no creator now, so
    // the failure is logged as an unknown type and not as a missing object.
    EXPECT_FALSE(factory.Create("Probe"));
    EXPECT_EQ(1, log.Count("Тип PROBE неизвестен", 40000));
}

TEST(Factory, ErrorTextsAndInterfaces)
{
    TestFactory factory(kFactoryConfig);
    EXPECT_STREQ("Объект не найден", factory->GetErrorText(-455));
    // This is the code RegisterClass also returns for a type already registered, so its text
    // speaks of Init in both cases.
    EXPECT_STREQ("Метод Init уже был вызван", factory->GetErrorText(-459));
    // A code without a text gives null, not an empty string, so a caller has to check before
    // printing it.
    EXPECT_EQ(nullptr, factory->GetErrorText(-460));
    SI<ulmarsh::IModuleLoader> loader(factory.Get());
    ASSERT_TRUE(loader.Get());
    // Asking another interface for IFactory must lead back to the same pointer, since the test
    // compares identity by address.
    SI<ulmarsh::IFactory> again(loader.Get());
    EXPECT_EQ(factory.Get(), again.Get());
    EXPECT_TRUE(SI<ulmarsh::IThreadMgr>(factory.Get()).Get());
    EXPECT_TRUE(SI<ulmarsh::IObjectMgr>(factory.Get()).Get());
    EXPECT_TRUE(SI<ulmarsh::IObject>(factory.Get()).Get());
    EXPECT_STREQ("Factory", SI<ulmarsh::IObject>(factory.Get())->GetConfigName());
}

// One lookup: parent and then child are created, and name is looked up from the deeper of the two.
// The child counts only when a parent is given.
struct LookupCase
{
    const char* parent;  // created first, at the top level; NULL: none
    const char* child;   // created under parent, when given
    const char* name;
    const char* level;  // its "level" setting; NULL: not found
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookupCase. Without it a failing case would be shown as the raw bytes of its pointers.
void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << (c.parent ? c.parent : "-") << "/" << (c.child ? c.child : "-") << " -> " << c.name;
}

class ConfigurationLookup : public ::testing::TestWithParam<LookupCase>
{};

// A lookup tries the children of the starting node, then those of each node above it, up to the
// document's root element. It does not go down into siblings. The setting "level" of the object
// made shows where the walk stopped.
TEST_P(ConfigurationLookup, WalksUpFromTheParent)
{
    const LookupCase& c = GetParam();
    TestFactory factory(kFactoryConfig);
    SI<IProbe> parent;
    if (c.parent != nullptr) {
        parent = factory.Create(c.parent);
        ASSERT_TRUE(parent.Get());
        if (c.child != nullptr) {
            // The handle moves from the parent to the child, so the test no longer holds the
            // parent itself. Lookups from the child still have to climb through it: from Morvane,
            // made under QOR, Collection is found at the factory's level.
            parent = factory.Create(c.child, parent.Get());
            ASSERT_TRUE(parent.Get());
        }
    }
    // Capturing starts once the parents exist, so what their creation logs cannot disturb the
    // counts below.
    CLogCapture log;
    SI<IProbe> probe = factory.Create(c.name, parent.Get());
    if (c.level == nullptr) {
        EXPECT_FALSE(probe.Get());
        // A miss leaves two records, one from the search and one from the creation that needed its
        // result.
        EXPECT_EQ(1, log.Count(std::string("не удалось найти объект ") + c.name, 40100));
        EXPECT_EQ(1, log.Count(std::string("Конфигурация объекта ") + c.name + " не найдена", 40100));
    } else {
        ASSERT_TRUE(probe.Get());
        EXPECT_STREQ(c.level, probe->GetSetting("level"));
        EXPECT_STREQ("program", probe->GetModuleName());
        // Again, as the factory kept it.
        SI<IProbe> again = factory.Create(c.name, parent.Get());
        ASSERT_TRUE(again.Get());
        EXPECT_STREQ(c.level, again->GetSetting("level"));
        // Both objects are alive here, so different numbers show that the kept lookup result made
        // a new object and did not hand out the first one again.
        EXPECT_NE(TestFactory::IdOf(probe.Get()), TestFactory::IdOf(again.Get()));
    }
}

// From QOR/Morvane, Collection is missing in Morvane and in QOR, and the factory's element is met
// before the root's, giving "factory". RootOnly climbs one step further. Without a parent the
// search starts at the factory's children, so Child, which sits under Probe, is not found, nor is
// it from QOR. Of two equal names the earlier in the document wins: Dup gives "first".
INSTANTIATE_TEST_SUITE_P(
    Factory, ConfigurationLookup,
    ::testing::Values(
        LookupCase{"QOR", nullptr, "Morvane", "under-qor"}, LookupCase{"QOR", "Morvane", "Collection", "factory"},
        LookupCase{nullptr, nullptr, "Collection", "factory"}, LookupCase{"Probe", nullptr, "Child", "under-probe"},
        LookupCase{"QOR", "Morvane", "RootOnly", "root"}, LookupCase{nullptr, nullptr, "Dup", "first"},
        LookupCase{nullptr, nullptr, "Child", nullptr}, LookupCase{"QOR", nullptr, "Child", nullptr},
        LookupCase{nullptr, nullptr, "Morvane", nullptr}, LookupCase{nullptr, nullptr, "Nowhere", nullptr},
        // Names with placeholders are read in document order
        // with their siblings, whatever the index holds.
        LookupCase{"QOR", nullptr, "Placed", "placeholder"}, LookupCase{"Probe", nullptr, "Late", "literal-first"},
        LookupCase{"Probe", nullptr, "Child", "under-probe"}, LookupCase{"QOR", "Placed", "Morvane", "under-qor"}));

// What a lookup found is kept only while it cannot change: a new
// configuration, or a variable a name or a type is made of, finds anew.
TEST(Factory, KeptLookupsFollowTheConfigurationAndItsVariables)
{
    TestFactory factory(kFactoryConfig);
    SI<IProbe> qor = factory.Create("QOR");
    ASSERT_TRUE(qor.Get());
    SI<IProbe> placed = factory.Create("Placed", qor.Get());
    ASSERT_TRUE(placed.Get());
    EXPECT_STREQ("placeholder", placed->GetSetting("level"));
    SI<ulmarsh::IObject> root = factory.As<ulmarsh::IObject>();
    // The element "{kind:Placed}" is now called Other, so the next lookup of Placed has to pass it
    // and reach the literal one. A result kept from the first lookup would still say
    // "placeholder".
    root->SetEnvVar("kind", "Other");
    placed = factory.Create("Placed", qor.Get());
    ASSERT_TRUE(placed.Get());
    EXPECT_STREQ("literal", placed->GetSetting("level"));

    // Placed is now a plain name under QOR, and Typed takes its type from a variable whose default
    // is PROBE.
    const char* const typed = R"(<WYR_Config version="2.0"><object name="Factory">
      <object name="Typed" typeid="{type:PROBE}"><config level="typed"/></object>
      <object name="QOR" typeid="PROBE"><object name="Placed" typeid="PROBE"><config level="replaced"/></object></object>
    </object></WYR_Config>)";
    TiXmlDocument replaced;
    replaced.Parse(typed);
    ASSERT_FALSE(replaced.Error());
    ulmarsh::SI<ulmarsh::ISysObject> node(factory.Get());
    // SetConfigElement is called on the concrete class, hence the cast. The pointer is borrowed:
    // node holds the reference.
    auto* rootNode = dynamic_cast<ulmarsh::CSysObject*>(node.Get());
    ASSERT_NE(nullptr, rootNode);
    rootNode->SetConfigElement(replaced.RootElement());
    // The QOR object was made under the earlier document, yet a lookup from it must answer from
    // the new one.
    placed = factory.Create("Placed", qor.Get());
    ASSERT_TRUE(placed.Get());
    EXPECT_STREQ("replaced", placed->GetSetting("level"));

    SI<IProbe> probe = factory.Create("Typed");
    ASSERT_TRUE(probe.Get());
    EXPECT_STREQ("typed", probe->GetSetting("level"));
    // The name Typed stays the same and only its type changes, from PROBE to NOPE, so what was
    // kept for it must be dropped on account of the type alone.
    root->SetEnvVar("type", "NOPE");
    CLogCapture log;
    EXPECT_FALSE(factory.Create("Typed"));
    EXPECT_EQ(1, log.Count("Тип NOPE неизвестен", 40000));
}

TEST(Factory, CreatedObjectsReadTheirSettingsWithPlaceholders)
{
    TestFactory factory(kFactoryConfig);
    SI<ulmarsh::IObject> root = factory.As<ulmarsh::IObject>();
    root->SetEnvVar("profile", "/var/lib/qor/");
    SI<IProbe> probe = factory.Create("Probe");
    ASSERT_TRUE(probe.Get());
    EXPECT_STREQ("hello", probe->GetSetting("Greeting"));
    // The variable's text is put in as it stands: "/var/lib/qor/" followed by "base/qor.db3". No
    // separator is added, so the value has to end with its own slash.
    EXPECT_STREQ("/var/lib/qor/base/qor.db3", probe->GetSetting("dbpath"));
    // Placeholders are resolved when a setting is read, not when the object is made: the existing
    // probe goes from the default "hello" to "hi".
    root->SetEnvVar("Greeting", "hi");
    EXPECT_STREQ("hi", probe->GetSetting("Greeting"));
    EXPECT_STREQ("1", factory.Var("created:Probe").c_str());
}

// A number is used up as soon as an element is found, even if no object comes of it. Numbers of
// live objects can therefore have gaps, as between 1 and 4 here.
TEST(Factory, IdentifiersCountLookupsThatFoundAnElement)
{
    TestFactory factory(kFactoryConfig);
    SI<IProbe> first = factory.Create("Probe");
    EXPECT_EQ(1, TestFactory::IdOf(first.Get()));
    EXPECT_FALSE(factory.Create("Nowhere"));      // no element: no number
    EXPECT_FALSE(factory.Create("Failing"));      // created, then failed: number 2
    EXPECT_FALSE(factory.Create("UnknownType"));  // found, no class: number 3
    SI<IProbe> next = factory.Create("Probe");
    EXPECT_EQ(4, TestFactory::IdOf(next.Get()));
    SI<ulmarsh::IObjectMgr> objects = factory.As<ulmarsh::IObjectMgr>();
    const long long id = 4;
    // The pointer found is borrowed and must not be released. The registry does not keep the
    // object alive either: once next is released, number 4 is no longer found.
    EXPECT_EQ(SI<ulmarsh::IObject>(next.Get()).Get(), objects->FindObjectById(&id));
    next.Release();
    EXPECT_EQ(nullptr, objects->FindObjectById(&id));
    const long long firstId = 1;
    EXPECT_EQ(SI<ulmarsh::IObject>(first.Get()).Get(), objects->FindObjectById(&firstId));
}

TEST(Factory, FailedCreationsAreLoggedAndReturnNothing)
{
    TestFactory factory(kFactoryConfig);
    CLogCapture log;
    // This count is not tied to one factory and goes on from test to test, so only the difference
    // is compared.
    const int destroyedBefore = test_probe::DestroyedProbes();
    EXPECT_FALSE(factory.Create("Failing"));
    // The probe's own error text goes into the parentheses. The object whose creation failed is
    // destroyed before Create returns, as the two counts below show.
    EXPECT_EQ(1, log.Count("Ошибка при создании объекта Failing (проба отказала)", 40000));
    EXPECT_EQ("1", factory.Var("destroyed:Failing"));
    EXPECT_EQ(destroyedBefore + 1, test_probe::DestroyedProbes());

    // The interface is checked before the object's creation step: the probe is built and
    // destroyed, but "created:Probe" stays empty. An object that fails in that step, such as
    // SharedFails, is counted as created.
    EXPECT_EQ(nullptr, factory->CreateObject("Probe", "test::IOther", nullptr));
    EXPECT_EQ(1, log.Count("Интерфейс test::IOther не поддерживается объектом Probe", 40000));
    EXPECT_EQ("1", factory.Var("destroyed:Probe"));
    EXPECT_EQ("", factory.Var("created:Probe"));

    EXPECT_FALSE(factory.Create("NoType"));
    // A missing typeid is reported at 40100, a typeid without a creator at 40000.
    EXPECT_EQ(1, log.Count("не задан тип объекта NoType", 40100));
    EXPECT_FALSE(factory.Create("UnknownType"));
    EXPECT_EQ(1, log.Count("Тип NOPE неизвестен", 40000));
}

// Objects of one configured name are made from what was found for the first
// one: the class registry's changes still count, and a node given a
// configuration of its own leaves its like theirs.
TEST(Factory, ObjectsMadeAgainFollowTheRegistryAndKeepTheirOwnSettings)
{
    TestFactory factory(kFactoryConfig);
    SI<IProbe> qor = factory.Create("QOR");
    SI<IProbe> first = factory.Create("Morvane", qor.Get());
    ASSERT_TRUE(first.Get());
    // The element found for Morvane is still good, but its creator must be asked from the registry
    // anew. Fake returns null, so the record is about a failed creation, not an unknown type.
    const ulmarsh::Creator probe = factory->OverrideClass("PROBE", &Fake);
    CLogCapture log;
    EXPECT_FALSE(factory.Create("Morvane", qor.Get()));
    EXPECT_EQ(1, log.Count("Ошибка при создании объекта Morvane", 40000));
    // The real creator has to be back before the objects below can be made.
    EXPECT_EQ(&Fake, factory->OverrideClass("PROBE", probe));
    SI<IProbe> second = factory.Create("Morvane", qor.Get());
    ASSERT_TRUE(second.Get());
    EXPECT_STREQ("PROBE", SI<ulmarsh::IObject>(second.Get())->GetClassId());

    // This element has no typeid. It replaces the settings of one node, whose class identifier
    // must stay PROBE all the same.
    TiXmlElement own("config");
    own.SetAttribute("level", "own");
    auto* node = dynamic_cast<ulmarsh::CSysObject*>(SI<ulmarsh::ISysObject>(second.Get()).Get());
    ASSERT_NE(nullptr, node);
    node->SetConfigElement(&own);
    EXPECT_STREQ("own", second->GetSetting("level"));
    EXPECT_STREQ("PROBE", SI<ulmarsh::IObject>(second.Get())->GetClassId());
    EXPECT_STREQ("under-qor", first->GetSetting("level"));
    // Both first, made earlier, and third, made later, keep "under-qor": the element given to
    // second must not reach what objects of this name have in common.
    SI<IProbe> third = factory.Create("Morvane", qor.Get());
    ASSERT_TRUE(third.Get());
    EXPECT_STREQ("under-qor", third->GetSetting("level"));
}

TEST(Factory, SharedObjectsAreCreatedOnce)
{
    TestFactory factory(kFactoryConfig);
    SI<IProbe> qor = factory.Create("QOR");
    SI<IProbe> a = factory.Create("Shared");
    // Asked for from another parent, the factory must still return the object it already has.
    SI<IProbe> b = factory.Create("Shared", qor.Get());
    ASSERT_TRUE(a.Get());
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ("1", factory.Var("created:Shared"));
    // The node hangs below the factory's, whoever asked first.
    char path[64];
    ASSERT_EQ(0, factory.As<ulmarsh::IObjectMgr>()->GetObjectPath(SI<ulmarsh::IObject>(b.Get()), path, sizeof path));
    EXPECT_STREQ("/Factory/Shared", path);
    CLogCapture log;
    // The object exists already, so a refused interface only gives null. The record written when a
    // newly built object lacks the interface does not appear.
    EXPECT_EQ(nullptr, factory->CreateObject("Shared", "test::IOther", qor.Get()));
    EXPECT_EQ(0, log.Count("не поддерживается"));

    // Only the exact text "true" shares.
    for (const char* name : {"NotShared", "NotSharedEither"}) {
        // "True" and "1" do not count as "true", so two calls make two objects.
        SI<IProbe> c = factory.Create(name);
        SI<IProbe> d = factory.Create(name);
        ASSERT_TRUE(c.Get() && d.Get()) << name;
        EXPECT_NE(c.Get(), d.Get()) << name;
    }
}

// A shared object is kept only after its creation succeeded. Had the failed one been kept, the
// second call would have found it and both counts would have stayed at 1.
TEST(Factory, SharedObjectFailingOnCreateIsTriedAgain)
{
    TestFactory factory(kFactoryConfig);
    EXPECT_FALSE(factory.Create("SharedFails"));
    EXPECT_FALSE(factory.Create("SharedFails"));
    EXPECT_EQ("2", factory.Var("created:SharedFails"));
    EXPECT_EQ("2", factory.Var("destroyed:SharedFails"));
}

TEST(Factory, SimilarObjectsAreMadeByNameOrByClass)
{
    TestFactory factory(kFactoryConfig);
    SI<IProbe> qor = factory.Create("QOR");
    SI<IProbe> morvane = factory.Create("Morvane", qor.Get());
    SI<Interface> similar;
    // Attach takes over the reference that the call returns. Only the object is passed, without a
    // parent, yet the copy reads "under-qor", so its place below QOR is taken from the original.
    similar.Attach(factory->CreateSimilarObject(SI<ulmarsh::IObject>(morvane.Get()), Interface::IID));
    SI<IProbe> copy(similar);
    ASSERT_TRUE(copy.Get());
    EXPECT_NE(morvane.Get(), copy.Get());
    EXPECT_STREQ("under-qor", copy->GetSetting("level"));

    // Creation by class identifier is reached through CFactory, not the interface, hence the cast.
    auto* impl = dynamic_cast<ulmarsh::CFactory*>(factory.Get());
    SI<IProbe> byClass;
    // The static_cast holds only because the interface asked for is IProbe's: the two must be
    // changed together.
    byClass.Attach(static_cast<IProbe*>(impl->CreateObjectByClassId("PROBE", IProbe::IID, nullptr)));
    ASSERT_TRUE(byClass.Get());
    EXPECT_STREQ("", SI<ulmarsh::IObject>(byClass.Get())->GetConfigName());
    SI<Interface> byClassCopy;
    // An object made by class has an empty configured name, so there is no element to look up and
    // its like is made from the class identifier.
    byClassCopy.Attach(factory->CreateSimilarObject(SI<ulmarsh::IObject>(byClass.Get()), Interface::IID));
    ASSERT_TRUE(byClassCopy.Get());
    EXPECT_STREQ("PROBE", SI<ulmarsh::IObject>(byClassCopy.Get())->GetClassId());
    EXPECT_EQ(nullptr, impl->CreateObjectByClassId("NOPE", IProbe::IID, nullptr));
}

TEST(Factory, ObjectPathsAndTheirRegistry)
{
    TestFactory factory(kFactoryConfig);
    SI<IProbe> qor = factory.Create("QOR");
    SI<IProbe> morvane = factory.Create("Morvane", qor.Get());
    SI<IProbe> other = factory.Create("Morvane", qor.Get());
    SI<ulmarsh::IObjectMgr> mgr = factory.As<ulmarsh::IObjectMgr>();
    SI<ulmarsh::IObject> object(morvane.Get());
    const std::string expected = "/Factory/QOR/Morvane";
    // The path has 20 characters and needs 21 bytes with its terminator. Told of 20, GetObjectPath
    // must return -1 and write nothing, which the 'x' in the buffer shows.
    std::vector<char> buffer(expected.size() + 1, 'x');
    EXPECT_EQ(-1, mgr->GetObjectPath(object, buffer.data(), expected.size()));
    EXPECT_EQ('x', buffer[0]);
    ASSERT_EQ(0, mgr->GetObjectPath(object, buffer.data(), expected.size() + 1));
    EXPECT_EQ(expected, buffer.data());

    EXPECT_EQ(0, mgr->RegisterObjectPath(object));
    // Both objects are called Morvane below the same QOR and so share one path. The path belongs
    // to the first to register it.
    EXPECT_EQ(-1, mgr->RegisterObjectPath(SI<ulmarsh::IObject>(other.Get())));
    EXPECT_EQ(object.Get(), mgr->FindObjectByPath("/Factory/QOR/Morvane"));
    EXPECT_EQ(0, mgr->UnregisterObjectPath(object));
    // The refused object was not remembered: once the first is gone, the path leads nowhere.
    EXPECT_EQ(nullptr, mgr->FindObjectByPath("/Factory/QOR/Morvane"));
    // The name, not the configured name, makes the path; the configured
    // name stays.
    EXPECT_STREQ("Morvane", object->GetObjectName());
    // "Renamed" is as long as "Morvane", so the new path still fits the 21-byte buffer.
    object->SetObjectName("Renamed");
    ASSERT_EQ(0, mgr->GetObjectPath(object, buffer.data(), buffer.size()));
    EXPECT_STREQ("/Factory/QOR/Renamed", buffer.data());
    EXPECT_STREQ("Morvane", object->GetConfigName());
    EXPECT_STREQ("Morvane", SI<ulmarsh::IObject>(other.Get())->GetObjectName());
}

TEST(Factory, ThreadRegistryHoldsItsLockBetweenLockAndUnlock)
{
    TestFactory factory(kFactoryConfig);
    SI<ulmarsh::IThreadMgr> threads = factory.As<ulmarsh::IThreadMgr>();
    const ulmarsh::ThreadId self = pthread_self();
    // Null means that the calling thread is not registered. UnlockThreadInfo has to follow even
    // then.
    EXPECT_EQ(nullptr, threads->LockThreadInfo());
    threads->UnlockThreadInfo();
    EXPECT_EQ(-1, threads->UnregisterThread(self));
    EXPECT_EQ(0, threads->RegisterThread(self));
    EXPECT_EQ(-1, threads->RegisterThread(self));

    ulmarsh::IThread* info = threads->LockThreadInfo();
    ASSERT_NE(nullptr, info);
    // Counting from zero, an increment returns the value before it, 0 and then 1, while a
    // decrement returns the value after it, 1.
    EXPECT_EQ(0, info->IncrementCounter());
    EXPECT_EQ(1, info->IncrementCounter());
    EXPECT_EQ(1, info->DecrementCounter());
    // Another thread waits for the registry until this one lets it go.
    std::atomic<bool> released(false);
    // A plain bool is enough: it is read after join, which orders the other thread's write before
    // the read. The flag released is shared while both threads run, so it is atomic.
    bool sawRelease = false;
    std::thread other([&] {
        // This thread was never registered, so null is expected once it gets the lock.
        ulmarsh::IThread* none = threads->LockThreadInfo();
        sawRelease = released && none == nullptr;
        threads->UnlockThreadInfo();
    });
    // The flag must be set before the lock is let go. The other way round, the waiting thread
    // could get in between the two and read false although the lock had worked.
    released = true;
    threads->UnlockThreadInfo();
    other.join();
    EXPECT_TRUE(sawRelease);
    EXPECT_EQ(0, threads->UnregisterThread(self));
}

// Init registers the thread that calls it and Shutdown takes it off again. A registration made
// beforehand is the one Shutdown removes, so the last UnregisterThread finds nothing and returns
// -1.
TEST(Factory, InitRegistersTheCallingThreadOnce)
{
    TestFactory factory(kFactoryConfig);
    SI<ulmarsh::IThreadMgr> threads = factory.As<ulmarsh::IThreadMgr>();
    ASSERT_EQ(0, threads->RegisterThread(pthread_self()));
    CLogCapture log;
    // A thread registered before is only reported: Init still succeeds.
    EXPECT_EQ(0, factory->Init());
    EXPECT_EQ(1, log.Count("Ошибка при регистрации потока", 40100));
    EXPECT_EQ(0, factory->Shutdown());
    EXPECT_EQ(0, log.Count("Ошибка при дерегистрации потока"));
    EXPECT_EQ(-1, threads->UnregisterThread(pthread_self()));
}

TEST(Factory, ShutdownReportsOnlyObjectsStillAlive)
{
    {
        TestFactory factory(kFactoryConfig);
        SI<IProbe> shared = factory.Create("Shared");
        // This drops the test's reference but not the factory's. Shutdown releases that one first,
        // so the object is destroyed and does not count as left over.
        shared.Release();
        CLogCapture log;
        EXPECT_EQ(0, factory->Shutdown());
        EXPECT_EQ("1", factory.Var("destroyed:Shared"));
        EXPECT_EQ(0, log.Count("Обнаружены неудаленные объекты"));
        // Init was not called, so this thread was never registered. Shutdown reports that and
        // still returns 0.
        EXPECT_EQ(1, log.Count("Ошибка при дерегистрации потока", 30000));
    }
    {
        TestFactory factory(kFactoryConfig);
        SI<IProbe> leaked = factory.Create("Probe");
        SI<IProbe> second = factory.Create("QOR");
        CLogCapture log;
        EXPECT_EQ(0, factory->Shutdown());
        // Objects still held elsewhere are reported but do not make Shutdown fail. The summary
        // gives their count, and one line for each follows in the order of their numbers.
        EXPECT_EQ(1, log.Count("Обнаружены неудаленные объекты (2)", 40100));
        const auto records = log.Lines();
        std::vector<std::string> lines;
        for (const auto& r : records)
            if (r.text.rfind("Неудаленный объект", 0) == 0) lines.push_back(r.text);
        EXPECT_EQ((std::vector<std::string>{"Неудаленный объект Probe (ID: 1) ", "Неудаленный объект QOR (ID: 2) "}),
                  lines);
        // The handles remain usable after Shutdown and are let go while the factory still exists.
        leaked.Release();
        second.Release();
    }
}

TEST(Factory, ReleasingWithoutShutdownReleasesSharedObjects)
{
    // Held by pointer so that the test decides when the factory goes and can still count
    // afterwards. The factory's own counters are out of reach by then, so the count of destroyed
    // probes is used.
    auto factory = std::make_unique<TestFactory>(kFactoryConfig);
    const int before = test_probe::DestroyedProbes();
    // The temporary handle is gone at the end of this statement, which leaves the factory's
    // reference as the one to be released by the reset below.
    EXPECT_TRUE(factory->Create("Shared").Get());
    factory.reset();
    EXPECT_EQ(before + 1, test_probe::DestroyedProbes());
}

}  // namespace
