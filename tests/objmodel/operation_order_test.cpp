// Separately built modules call each other through the tables of virtual
// operations, so every operation must sit in its fixed place with its fixed
// signature. Each row names an operation with its full signature (a wrong
// parameter or result type does not compile) and reads the place it really
// has in the table.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "framework_interfaces.h"
#include "interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml_interface.h"
#include "user_module.h"

using namespace ulmarsh;

namespace {

#if defined(__x86_64__) || defined(__i386__)

// The place of a virtual operation in its class's table: under the Itanium C++
// ABI a pointer to a virtual member function holds 1 + the byte offset of the
// operation's slot. Signature is spelled out by the caller, so the operation
// must have exactly that type.
template <class Signature, class C>
std::ptrdiff_t Slot(Signature C::*operation)
{
    // Under the Itanium ABI such a pointer is a pair of words, the function word and the
    // adjustment of this, so on x86-64 it takes 16 bytes. Any other layout would make the decoding
    // below meaningless, hence the stop at compile time.
    static_assert(sizeof(operation) == 2 * sizeof(std::ptrdiff_t), "Itanium member function pointer");
    // The bytes are copied because C++ has no cast from a member pointer to an integer. The copy
    // takes just the first word. The adjustment is left out, so the place counts in the table of
    // the class that declares the operation.
    std::ptrdiff_t raw = 0;
    std::memcpy(&raw, &operation, sizeof raw);
    const std::ptrdiff_t pointerSize = sizeof(void*);
    // With 8-byte pointers, slot 7 is held as 1 + 7 * 8 = 57: 57 % 8 is 1 and (57 - 1) / 8 gives 7
    // back. A non-virtual function holds its plain address instead, which is even, so its
    // remainder cannot be 1.
    return raw % pointerSize == 1 ? (raw - 1) / pointerSize : -1;  // -1: not virtual
}

// One row of an expected table. Its position in the list is the claim, and slot is the measured
// fact it is compared with.
struct Operation
{
    const char* name;
    // Expected places start at 0 or higher, so the -1 of an operation that stopped being virtual
    // fails its row.
    std::ptrdiff_t slot;
};

// The signature is the variadic part because its parameter list may contain commas. It also
// selects the overload when a name has several. OP(Interface, Release, int()) becomes
// {"Interface::Release", Slot<int()>(&Interface::Release)}. The class argument itself must be free
// of commas outside parentheses, or the preprocessor splits it.
#define OP(Class, name, ...)                                 \
    Operation                                                \
    {                                                        \
#Class "::" #name, Slot < __VA_ARGS__>(&Class::name) \
    }

// The seven operations of Interface (the two destructors take places 5 and 6),
// so an interface's own operations start here.
constexpr std::ptrdiff_t kFirstOwn = 7;

// Checks that the rows fill consecutive places beginning at first, so they must be listed in table
// order without gaps. An operation inserted in the middle of an interface makes the rows behind it
// fail, each under its own name, since EXPECT_EQ goes on after a mismatch.
void ExpectInOrderFrom(std::ptrdiff_t first, const std::vector<Operation>& operations)
{
    // With first 7, row 0 must be in place 7 and row 1 in place 8. The cast keeps the sum signed,
    // like slot, which can be -1.
    for (size_t i = 0; i < operations.size(); ++i)
        EXPECT_EQ(first + static_cast<std::ptrdiff_t>(i), operations[i].slot) << operations[i].name;
}

TEST(OperationOrder, InterfaceAndItsPartRegistration)
{
    // These five take places 0 to 4; together with the two destructors that makes the 7 of
    // kFirstOwn. A virtual operation added to Interface moves the start of each interface derived
    // from it.
    ExpectInOrderFrom(0, {OP(Interface, QueryInterface, Interface * (const char*)), OP(Interface, Release, int()),
                          OP(Interface, AddRef, int()), OP(Interface, GetErrorText, const char*(int)),
                          OP(Interface, GetLastErrorText, const char*(int))});
    // The first operation after Interface's lands behind both destructors.
    ExpectInOrderFrom(kFirstOwn, {OP(IPushError, PushError, void()), OP(IPushError, PopError, void())});
    ExpectInOrderFrom(kFirstOwn, {OP(IObjectStub, SetStub, void(IStub*))});
    // IInterfaceImpl is counted from 0, because its table does not begin with the operations of
    // Interface.
    ExpectInOrderFrom(
        0, {OP(IInterfaceImpl, GetInterfaceName, const char*()), OP(IInterfaceImpl, GetInterface, Interface * ())});
}

// Kept as a function because two further tests take its size to find where the operations behind
// IObject's start. The thirteen rows cover places 7 to 19, so a row added here moves both of those
// starting points too.
std::vector<Operation> ObjectOperations()
{
    return {
        OP(IObject, GetFactory, IFactory * ()),
        OP(IObject, GetParent, IObject * ()),
        OP(IObject, GetConfigName, const char*()),
        OP(IObject, OnCreate, int()),
        OP(IObject, OnDestroy, void()),
        OP(IObject, SetEnvVar, void(const char*, const char*)),
        OP(IObject, GetEnvVar, const char*(const char*, const char*, int)),
        OP(IObject, GetEnvVarCount, int(int)),
        OP(IObject, GetEnvVarName, const char*(int, int)),
        OP(IObject, GetId, const long long*()),
        OP(IObject, SetObjectName, void(const char*)),
        OP(IObject, GetObjectName, const char*()),
        OP(IObject, GetClassId, const char*()),
    };
}

TEST(OperationOrder, ObjectAndSysObject)
{
    ExpectInOrderFrom(kFirstOwn, ObjectOperations());
    // ISysObject continues IObject's table: 7 + 13 puts CreateObject in place 20 and
    // UnregisterInterface, the tenth row, in place 29.
    ExpectInOrderFrom(
        kFirstOwn + static_cast<std::ptrdiff_t>(ObjectOperations().size()),
        {OP(ISysObject, CreateObject, Interface * (const char*, const char*, IObject*)),
         OP(ISysObject, GetAttribute, const char*(const char*, const char*)),
         OP(ISysObject, GetIntAttribute, int(const char*, int)),
         OP(ISysObject, GetInt64Attribute, long long(const char*, long long)),
         OP(ISysObject, GetDoubleAttribute, double(const char*, double)),
         OP(ISysObject, EnterConfigChild, bool(const char*)), OP(ISysObject, NextConfigSibling, bool(const char*)),
         OP(ISysObject, CopyConfigTo, void(ISysObject*)), OP(ISysObject, RegisterInterface, void(IInterfaceImpl*)),
         OP(ISysObject, UnregisterInterface, void(IInterfaceImpl*))});
}

TEST(OperationOrder, FactoryInterfaces)
{
    // Nine rows, places 7 to 15. CreateObject here ends in an Interface* parent, whereas the
    // operation of the same name in ISysObject takes an IObject*, and the spelled-out signatures
    // keep the two apart.
    ExpectInOrderFrom(kFirstOwn, {OP(IFactory, Init, int()), OP(IFactory, Shutdown, int()),
                                  OP(IFactory, RegisterClass, int(const char*, Creator)),
                                  OP(IFactory, UnregisterClass, int(const char*)),
                                  OP(IFactory, CreateObject, Interface * (const char*, const char*, Interface*)),
                                  OP(IFactory, SaveObjectToXml, IXml * (const char*, ISerializible2Xml*, int)),
                                  OP(IFactory, RestoreObjectFromXml, ISerializible2Xml * (IXml*, Interface*)),
                                  OP(IFactory, OverrideClass, Creator(const char*, Creator)),
                                  OP(IFactory, CreateSimilarObject, Interface * (IObject*, const char*))});
    ExpectInOrderFrom(kFirstOwn,
                      {OP(IThreadMgr, RegisterThread, int(ThreadId)), OP(IThreadMgr, UnregisterThread, int(ThreadId)),
                       OP(IThreadMgr, LockThreadInfo, IThread * ()), OP(IThreadMgr, UnlockThreadInfo, void())});
    // IThread also starts at 0, without Interface's operations in front, unlike the manager that
    // hands it out.
    ExpectInOrderFrom(0, {OP(IThread, IncrementCounter, int()), OP(IThread, DecrementCounter, int())});
    ExpectInOrderFrom(
        kFirstOwn,
        {OP(IObjectMgr, RegisterObject, int(IObject*)), OP(IObjectMgr, UnregisterObject, int(IObject*)),
         OP(IObjectMgr, FindObjectById, IObject * (const long long*)),
         OP(IObjectMgr, GetObjectPath, int(IObject*, char*, unsigned)),
         OP(IObjectMgr, RegisterObjectPath, int(IObject*)), OP(IObjectMgr, UnregisterObjectPath, int(IObject*)),
         OP(IObjectMgr, FindObjectByPath, IObject * (const char*))});
    ExpectInOrderFrom(
        kFirstOwn, {OP(IModuleLoader, LoadModule, bool(const char*)), OP(IModuleLoader, UnloadModule, int(const char*)),
                    OP(IModuleLoader, GetModuleInfo, IModuleInfo * (const char*))});
}

TEST(OperationOrder, XmlDocumentVersions)
{
    // Twenty-one rows, places 7 to 27. The Long and Bool accessors stand between the others, which
    // is what separates this table from the one of IXml_V1.
    ExpectInOrderFrom(kFirstOwn, {OP(IXml, SetRootName, void(const char*)),
                                  OP(IXml, GetRootName, const char*()),
                                  OP(IXml, AddChild, void(const char*)),
                                  OP(IXml, FirstChild, bool(const char*)),
                                  OP(IXml, NextSibling, bool(const char*)),
                                  OP(IXml, Parent, bool()),
                                  OP(IXml, SetInt, void(const char*, int)),
                                  OP(IXml, SetLong, void(const char*, const std::int32_t*)),
                                  OP(IXml, SetString, void(const char*, const char*)),
                                  OP(IXml, SetDouble, void(const char*, const double*)),
                                  OP(IXml, SetInt64, void(const char*, const long long*)),
                                  OP(IXml, SetBool, void(const char*, const bool*)),
                                  OP(IXml, GetString, const char*(const char*)),
                                  OP(IXml, GetInt, const char*(const char*, int*)),
                                  OP(IXml, GetLong, const char*(const char*, std::int32_t*)),
                                  OP(IXml, GetDouble, const char*(const char*, double*)),
                                  OP(IXml, GetInt64, const char*(const char*, long long*)),
                                  OP(IXml, GetBool, void(const char*, bool*)),
                                  OP(IXml, AppendChildXml, void(IXml*)),
                                  OP(IXml, GetXmlText, const char*(int)),
                                  OP(IXml, LoadFromString, int(const char*))});
    // The first seven places agree with IXml, then the tables part: without SetLong, SetString is
    // in place 14 instead of 15, and LoadFromString ends up in 23 instead of 27. A pointer to one
    // version therefore must never be used as the other, although the operation names match.
    ExpectInOrderFrom(
        kFirstOwn,
        {OP(IXml_V1, SetRootName, void(const char*)), OP(IXml_V1, GetRootName, const char*()),
         OP(IXml_V1, AddChild, void(const char*)), OP(IXml_V1, FirstChild, bool(const char*)),
         OP(IXml_V1, NextSibling, bool(const char*)), OP(IXml_V1, Parent, bool()),
         OP(IXml_V1, SetInt, void(const char*, int)), OP(IXml_V1, SetString, void(const char*, const char*)),
         OP(IXml_V1, SetDouble, void(const char*, const double*)),
         OP(IXml_V1, SetInt64, void(const char*, const long long*)), OP(IXml_V1, GetString, const char*(const char*)),
         OP(IXml_V1, GetInt, const char*(const char*, int*)), OP(IXml_V1, GetDouble, const char*(const char*, double*)),
         OP(IXml_V1, GetInt64, const char*(const char*, long long*)), OP(IXml_V1, AppendChildXml, void(IXml*)),
         OP(IXml_V1, GetXmlText, const char*(int)), OP(IXml_V1, LoadFromString, int(const char*))});
}

TEST(OperationOrder, ModulesAndScriptBinding)
{
    ExpectInOrderFrom(kFirstOwn, {OP(IModuleInfo, GetVersion, void(int*, int*)), OP(IModuleInfo, GetBuildNumber, int()),
                                  OP(IModuleInfo, GetBuildDate, const char*())});
    // Seen as an interface of its own, IModuleInit has the pair in places 7 and 8. In the table of
    // CUserModule the same pair is expected in 10 and 11, behind as many places as IModuleInfo has
    // operations.
    ExpectInOrderFrom(kFirstOwn, {OP(IModuleInit, RegisterClasses, int(IFactory*)),
                                  OP(IModuleInit, UnregisterClasses, void(IFactory*))});
    // A module class overrides the registration in the last two places of
    // the module object's own table.
    ExpectInOrderFrom(kFirstOwn + 3, {OP(CUserModule, RegisterClasses, int(IFactory*)),
                                      OP(CUserModule, UnregisterClasses, void(IFactory*))});
    ExpectInOrderFrom(kFirstOwn, {OP(IPythonObject, ExportToScript, int(IScriptBinder*))});
    ExpectInOrderFrom(kFirstOwn, {OP(IScriptBinder, Bind, int(Interface*, const char*, const char*))});
}

TEST(OperationOrder, ObjectClassAddsItsOwnAfterTheObjectPart)
{
    // 7 + 13 = 20, the first place behind the IObject part.
    const std::ptrdiff_t afterObject = kFirstOwn + static_cast<std::ptrdiff_t>(ObjectOperations().size());
    // GetInterfaceName and GetInterface are in places 0 and 1 of IInterfaceImpl's table, yet
    // CInterfaceImpl<IObject> has them in 20 and 21 of its own, since that table begins with
    // IObject. CObject's additions follow in 22 to 24, so their order matters as much as that of
    // interface operations.
    ExpectInOrderFrom(afterObject, {OP(CInterfaceImpl<IObject>, GetInterfaceName, const char*()),
                                    OP(CInterfaceImpl<IObject>, GetInterface, Interface * ()),
                                    OP(CObject, QueryAggregated, Interface * (const char*)),
                                    OP(CObject, PushError, void()), OP(CObject, PopError, void())});
}

#undef OP

#endif

}  // namespace
