// A module whose registration fails after two of its classes went in.
#include "probe.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, "Feb  9 2016"};

namespace {

const char* const kModuleName = "partial";
constexpr const char* kFirstTypeId = "D1000000-0000-4000-8000-00000000000D";
constexpr const char* kSecondTypeId = "D2000000-0000-4000-8000-00000000000D";

class CPartialModule : public ulmarsh::CUserModule
{
public:
    CPartialModule()
    {
        AddClass<test_probe::CProbeClass<kModuleName, kFirstTypeId>>();
        AddClass<test_probe::CProbeClass<kModuleName, kSecondTypeId>>();
    }
    int RegisterClasses(ulmarsh::IFactory* factory) override
    {
        // The base call comes first, so by the time -77 goes back the classes added in the
        // constructor have been through registration. A negative result of the base is passed on
        // unchanged; 0 or more becomes -77.
        const int result = CUserModule::RegisterClasses(factory);
        return result < 0 ? result : -77;
    }
    // Codes other than -77, such as a failure of the base, get null.
    const char* GetErrorText(int code) override { return code == -77 ? "третий класс не готов" : nullptr; }
};

}  // namespace

QOR_MODULE_ENTRY(CPartialModule)
