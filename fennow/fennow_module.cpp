// The module fennow: its one class and its version.
#include "fennow.h"
#include "common/kit_module.h"
#include "user_module.h"
#include "wrapper.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 2, 2230, __DATE__};

namespace {

class CFennowModule : public ulmarsh::CUserModule
{
public:
    CFennowModule() { AddClass<CFennow>(); }
};

}  // namespace

QOR_KIT_MODULE_ENTRY(CFennowModule)
