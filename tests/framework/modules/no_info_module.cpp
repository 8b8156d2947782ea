// A module that registers its class but does not answer
// "ulmarsh::IModuleInfo": the factory must refuse it and take the class back
// before the library is closed.
#include "probe.h"

#include <cstring>

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, "Feb  9 2016"};

namespace {

const char* const kModuleName = "noinfo";
constexpr const char* kProbeTypeId = "E1000000-0000-4000-8000-00000000000E";

class CNoInfoModule : public ulmarsh::CUserModule
{
public:
    CNoInfoModule() { AddClass<test_probe::CProbeClass<kModuleName, kProbeTypeId>>(); }
    ulmarsh::Interface* QueryInterface(const char* id) override
    {
        return id != nullptr && std::strcmp(id, ulmarsh::IModuleInit::IID) == 0
                   ? static_cast<ulmarsh::IModuleInit*>(this)
                   : nullptr;
    }
};

}  // namespace

QOR_MODULE_ENTRY(CNoInfoModule)
