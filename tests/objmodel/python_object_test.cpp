// Script binding: the most-derived part answers and the count is untouched.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "object.h"
#include "python_object.h"
#include "support/FakeSysObject.h"
#include "test_interfaces.h"
#include "wrapper.h"

using namespace ulmarsh;
using namespace test_support;

namespace {

// Like a transaction: exports ITestA.
class CBaseData : public CObject, public CInterfaceImpl<ITestA>, public CPythonObjectImpl<ITestA>
{
public:
    // All three parts get the same node. The string is the type name that Bind later receives; the
    // interface identifier is not given here, and the tests expect ITestA::IID for it.
    explicit CBaseData(ISysObject* node)
        : CObject(node), CInterfaceImpl<ITestA>(node), CPythonObjectImpl<ITestA>(node, "test_support::ITestA *")
    {
    }
    int Value() override { return 1; }
};

// Like a request derived from it: exports its own ITestB.
class CDerivedRequest : public CBaseData, public CInterfaceImpl<ITestB>, public CPythonObjectImpl<ITestB>
{
public:
    // CBaseData and its binding part are constructed before the ITestB parts. The object thus
    // holds two IPythonObject parts, and the tests expect the later, more derived one to answer.
    explicit CDerivedRequest(ISysObject* node)
        : CBaseData(node), CInterfaceImpl<ITestB>(node), CPythonObjectImpl<ITestB>(node, "test_support::ITestB *")
    {
    }
    int Other() override { return 2; }
};

// Binds a part it does not implement: the host gets NULL.
class CMissingPart : public CObject, public CPythonObjectImpl<ITestB>
{
public:
    // The identifier is passed explicitly, and there is no CInterfaceImpl<ITestB> among the bases,
    // so looking it up in the object finds nothing.
    explicit CMissingPart(ISysObject* node)
        : CObject(node), CPythonObjectImpl<ITestB>(node, "test::ITestB", "test_support::ITestB *")
    {
    }
};

// Lives as a member of the fixture, so its reference operations return a constant and never delete
// it.
class CRecordingBinder : public IScriptBinder
{
public:
    Interface* QueryInterface(const char*) override { return nullptr; }
    int Release() override { return 1; }
    int AddRef() override { return 1; }
    int Bind(Interface* pointer, const char* interfaceId, const char* typeName) override
    {
        // Everything is recorded before the possible throw, so a test can still inspect a failed
        // call. The parameters hide the fields of the same name, hence this->.
        ++calls;
        this->pointer = pointer;
        this->interfaceId = interfaceId;
        this->typeName = typeName;
        if (pointer) {
            // Taking and dropping one reference leaves the count as it was, and Release returns
            // the remaining number, which is the count as seen inside the call.
            pointer->AddRef();
            countDuringCall = pointer->Release();
        }
        if (fail) throw std::runtime_error("script host failed");
        return result;
    }
    int calls = 0;
    // Kept without a reference: good for comparing addresses, not for calls once Bind has
    // returned.
    Interface* pointer = nullptr;
    std::string interfaceId;
    std::string typeName;
    int countDuringCall = 0;
    int result = 0;
    bool fail = false;
};

// The fixture owns one reference to node. The objects are locals of the test bodies, so they are
// gone before TearDown gives that reference back.
class ScriptBinding : public ::testing::Test
{
protected:
    void SetUp() override { node = new CFakeSysObject("Request", nullptr, nullptr, 0); }
    void TearDown() override { node->Release(); }
    // Reads the count without changing it. The caller must hold a reference, otherwise the Release
    // could destroy the object.
    static int Count(Interface* p)
    {
        p->AddRef();
        return p->Release();
    }
    CFakeSysObject* node;
    CRecordingBinder binder;
};

TEST_F(ScriptBinding, TheMostDerivedPartAnswersWithItsInterface)
{
    SI<Interface> object(CreateObjectOf<CDerivedRequest>(node), true);
    SI<IPythonObject> python(object);
    ASSERT_NE(nullptr, python.Get());
    // Measured after python was taken, so its reference is already part of before and a difference
    // can only come from the export.
    const int before = Count(object.Get());
    // An unusual value shows that the result of Bind is passed through unchanged.
    binder.result = -7;
    EXPECT_EQ(-7, python->ExportToScript(&binder));
    EXPECT_EQ(before, Count(object.Get()));
    EXPECT_EQ(before + 1, binder.countDuringCall) << "the exported pointer is held during Bind";
    EXPECT_EQ("test::ITestB", binder.interfaceId);
    EXPECT_EQ("test_support::ITestB *", binder.typeName);
    SI<ITestB> b(object);
    // The object has several Interface bases at different addresses, so the ITestB part must be
    // converted to its own one before comparing.
    EXPECT_EQ(static_cast<Interface*>(b.Get()), binder.pointer);
}

TEST_F(ScriptBinding, TheBindingPartReachesTheObjectsMapAndCount)
{
    SI<Interface> object(CreateObjectOf<CDerivedRequest>(node), true);
    Interface* python = object->QueryInterface(IPythonObject::IID);
    ASSERT_NE(nullptr, python);
    // Includes the references of object and of the raw python pointer. The next two queries add
    // one each, and the three raw pointers are released by hand at the end.
    const int before = Count(object.Get());
    EXPECT_EQ(before, Count(python)) << "one count behind both parts";
    Interface* a = python->QueryInterface(ITestA::IID);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, static_cast<ITestA*>(a)->Value());
    EXPECT_EQ(before + 1, Count(object.Get()));
    Interface* root = python->QueryInterface(Interface::IID);
    // Asking for Interface through a different part must lead to the same root pointer, which is
    // what makes it usable as the object's identity.
    EXPECT_EQ(object.Get(), root);
    root->Release();
    a->Release();
    python->Release();
}

TEST_F(ScriptBinding, NullBinderGivesMinus401)
{
    SI<Interface> object(CreateObjectOf<CDerivedRequest>(node), true);
    const int before = Count(object.Get());
    // The temporary SI drops its reference at the end of this statement, so the next Count sees
    // the same holders as before.
    EXPECT_EQ(-401, SI<IPythonObject>(object)->ExportToScript(nullptr));
    EXPECT_EQ(before, Count(object.Get()));
}

TEST_F(ScriptBinding, CountUnchangedWhenBindThrows)
{
    SI<Interface> object(CreateObjectOf<CDerivedRequest>(node), true);
    SI<IPythonObject> python(object);
    const int before = Count(object.Get());
    // The reference held during Bind must also be returned when the call is left by an exception.
    binder.fail = true;
    EXPECT_THROW(python->ExportToScript(&binder), std::runtime_error);
    EXPECT_EQ(before, Count(object.Get()));
}

TEST_F(ScriptBinding, ObjectWithoutTheInterfaceBindsNull)
{
    SI<Interface> object(CreateObjectOf<CMissingPart>(node), true);
    binder.result = 5;
    // A missing interface is no error for the exporter: Bind is still called, with a null pointer,
    // and its 5 comes back.
    EXPECT_EQ(5, SI<IPythonObject>(object)->ExportToScript(&binder));
    EXPECT_EQ(1, binder.calls);
    EXPECT_EQ(nullptr, binder.pointer);
    EXPECT_EQ("test::ITestB", binder.interfaceId);
}

TEST_F(ScriptBinding, BasePartAloneExportsTheBaseInterface)
{
    SI<Interface> object(CreateObjectOf<CBaseData>(node), true);
    SI<IPythonObject>(object)->ExportToScript(&binder);
    EXPECT_EQ("test::ITestA(1.1)", binder.interfaceId);
    EXPECT_EQ("test_support::ITestA *", binder.typeName);
}

}  // namespace
