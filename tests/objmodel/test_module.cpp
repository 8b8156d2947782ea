// A module library for the tests: three classes behind query_interface.
#include "_log_client.h"
#include "object_ex.h"
#include "test_interfaces.h"
#include "user_module.h"
#include "wrapper.h"

using namespace ulmarsh;
using test_support::ITestA;

// Has to agree with the values that the module loading test expects from GetVersion,
// GetBuildNumber and GetBuildDate.
const CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 11, 2230, "Feb  9 2016"};

namespace {

// The tests rely on these sorting as 1A, 2B, 3C.
constexpr const char* kFirstTypeId = "1A000000-0000-4000-8000-000000000001";
constexpr const char* kSecondTypeId = "2B000000-0000-4000-8000-000000000002";
constexpr const char* kThirdTypeId = "3C000000-0000-4000-8000-000000000003";

// One working class, under two type identifiers.
template <const char* const& Id>
class CModuleObject : public CObjectEx, public CInterfaceImpl<ITestA>
{
public:
    // A string literal cannot be a template argument, so the parameter is a reference to a named
    // constant.
    static constexpr const char* TypeId = Id;
    explicit CModuleObject(ISysObject* node) : CObjectEx(node), CInterfaceImpl<ITestA>(node) {}
    int Value() override { return 42; }
};

// Fails after its parts registered and a member allocated.
class CFailingObject : public CObjectEx, public CInterfaceImpl<ITestA>
{
public:
    static constexpr const char* TypeId = kSecondTypeId;
    explicit CFailingObject(ISysObject* node)
        : CObjectEx(node), CInterfaceImpl<ITestA>(node), m_buffer(std::string(1000, 'x'))
    {
        // The destructor of this class does not run after the throw, but m_buffer and the bases
        // are destroyed. The detail becomes "class CFailingObject".
        ThrowException(-33, "отказ", "class %s", "CFailingObject");
    }
    int Value() override { return 0; }

private:
    std::string m_buffer;
};

class CTestModule : public CUserModule
{
public:
    CTestModule()
    {
        // Added out of order on purpose: the tests expect registration in byte order of the
        // identifiers.
        AddClass<CModuleObject<kThirdTypeId>>();
        AddClass<CModuleObject<kFirstTypeId>>();
        AddClass<CFailingObject>();
    }
};

}  // namespace

QOR_MODULE_ENTRY(CTestModule)
