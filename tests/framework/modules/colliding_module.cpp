// A module that brings a class of its own and one that "alpha" registers.
#include "probe.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, "Feb  9 2016"};

namespace {

const char* const kModuleName = "gamma";

class CCollidingModule : public ulmarsh::CUserModule {
public:
    CCollidingModule()
    {
        AddClass("0C000000-0000-4000-8000-00000000000C", &ulmarsh::CreateObjectOf<test_probe::CProbe<kModuleName>>);
        AddClass(ALPHA_TYPE_ID, &ulmarsh::CreateObjectOf<test_probe::CProbe<kModuleName>>);
    }
};

} // namespace

QOR_MODULE_ENTRY(CCollidingModule)
