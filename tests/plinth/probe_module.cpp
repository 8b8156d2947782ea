// The test module "plinthprobe": objects to hand to cheque scripts.
#include "probe_objects.h"
#include "user_module.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, "Feb  9 2016"};

namespace {

class CProbeModule : public ulmarsh::CUserModule
{
public:
    CProbeModule()
    {
        AddClass<plinth_test::CProbeItem>();
        AddClass<plinth_test::CProbeCard>();
        AddClass<plinth_test::CProbeOperation>();
        AddClass<plinth_test::CProbeUnbound>();
    }
};

}  // namespace

QOR_MODULE_ENTRY(CProbeModule)
