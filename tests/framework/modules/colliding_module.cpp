// A module that brings a class of its own and one that "alpha" registers.
#include "probe.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, "Feb  9 2016"};

namespace {

const char* const kModuleName = "gamma";
constexpr const char* kOwnTypeId = "0C000000-0000-4000-8000-00000000000C";
constexpr const char* kAlphaTypeId = ALPHA_TYPE_ID;

class CCollidingModule : public ulmarsh::CUserModule
{
public:
    CCollidingModule()
    {
        AddClass<test_probe::CProbeClass<kModuleName, kOwnTypeId>>();
        AddClass<test_probe::CProbeClass<kModuleName, kAlphaTypeId>>();
    }
};

}  // namespace

QOR_MODULE_ENTRY(CCollidingModule)
