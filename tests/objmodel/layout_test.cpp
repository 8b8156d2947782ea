// Interfaces are shared by separately built modules: they hold nothing but
// their table of operations, and the smart pointer nothing but the pointer.
#include <gtest/gtest.h>

#include <type_traits>

#include "framework_interfaces.h"
#include "interface.h"
#include "python_object.h"
#include "smart_interface.h"

using namespace ulmarsh;

namespace {

// A class with a vtable and no data of its own is exactly one pointer wide. Adding a single int to
// an interface makes it 16 bytes where a pointer takes 8, and the size test fails.
template <class... I>
constexpr bool OnlyATable()
{
    // Both halves are needed: a plain struct holding one pointer would pass the size test alone.
    // The fold over && is true for an empty pack.
    return ((sizeof(I) == sizeof(void*) && std::is_polymorphic<I>::value) && ...);
}

// One false interface fails the whole assertion, and the message does not say which. A new
// interface is covered only once it is added to this list.
static_assert(
    OnlyATable<Interface, IInterfaceImpl, IPushError, IObjectStub, IObject, ISysObject, IFactory, IThreadMgr, IThread,
               IObjectMgr, IModuleLoader, IModuleInfo, IModuleInit, IXml, IXml_V1, IPythonObject, IScriptBinder>(),
    "an interface declares data");
static_assert(sizeof(SI<IFactory>) == sizeof(void*), "the smart pointer holds one pointer");
static_assert(sizeof(long long) == 8 && sizeof(ThreadId) == 8, "identifiers are 64-bit");

TEST(Identifiers, FrameworkInterfacesCarryTheirIdentifiers)
{
    // The first of each pair is the constant under test, the second the text it must keep. Prefix
    // and version suffix follow no single pattern: IXml ends in _V2 while IXml_V1 has no suffix.
    const std::pair<const char*, const char*> ids[] = {{Interface::IID, "ulmarsh::Interface"},
                                                       {IObject::IID, "ulmarsh::IObject_V6"},
                                                       {IPushError::IID, "ulmarsh::IPushError"},
                                                       {ISysObject::IID, "ulmarsh::ISysObject_V7"},
                                                       {IPythonObject::IID, "IPythonObject"},
                                                       {IObjectStub::IID, "IObjectStub"},
                                                       {IFactory::IID, "ulmarsh::IFactory_V5"},
                                                       {IObjectMgr::IID, "ulmarsh::IObjectMgr_V3"},
                                                       {IThreadMgr::IID, "ulmarsh::IThreadMgr"},
                                                       {IModuleLoader::IID, "ulmarsh::IModuleLoader"},
                                                       {IModuleInfo::IID, "ulmarsh::IModuleInfo"},
                                                       {IModuleInit::IID, "ulmarsh::IModuleInit"},
                                                       {IXml::IID, "ulmarsh::IXml_V2"},
                                                       {IXml_V1::IID, "ulmarsh::IXml"}};
    // EXPECT_STREQ compares characters, not addresses, so separate copies of one literal still
    // match.
    for (const auto& id : ids) EXPECT_STREQ(id.second, id.first);
}

}  // namespace
