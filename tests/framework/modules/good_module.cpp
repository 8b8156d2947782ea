// A well-behaved module with one probe class. Built twice, as "alpha" and as
// "beta" (MODULE_NAME, PROBE_TYPE_ID and MODULE_MINOR come from the build).
#include "probe.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {3, MODULE_MINOR, 77, "Feb  9 2016"};

namespace {

const char* const kModuleName = MODULE_NAME;

class CGoodModule : public ulmarsh::CUserModule {
public:
    CGoodModule() { AddClass(PROBE_TYPE_ID, &ulmarsh::CreateObjectOf<test_probe::CProbe<kModuleName>>); }
};

} // namespace

QOR_MODULE_ENTRY(CGoodModule)
