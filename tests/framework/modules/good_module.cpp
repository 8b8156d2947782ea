// A well-behaved module with one probe class. Built twice, as "alpha" and as
// "beta" (MODULE_NAME, PROBE_TYPE_ID and MODULE_MINOR come from the build).
#include "probe.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {3, MODULE_MINOR, 77, "Feb  9 2016"};

namespace {

const char* const kModuleName = MODULE_NAME;
constexpr const char* kProbeTypeId = PROBE_TYPE_ID;

class CGoodModule : public ulmarsh::CUserModule
{
public:
    CGoodModule() { AddClass<test_probe::CProbeClass<kModuleName, kProbeTypeId>>(); }
};

}  // namespace

QOR_MODULE_ENTRY(CGoodModule)
