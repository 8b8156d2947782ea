// The module entry of libsorbel.so.1 and its class map.
#include "data_provider.h"
#include "common/kit_module.h"
#include "user_module.h"
#include "wrapper.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 2230, "Feb  9 2016"};

namespace sorbel {

class CSorbelModule : public ulmarsh::CUserModule
{
public:
    CSorbelModule() { AddClass<CDataProvider>(); }
};

}  // namespace sorbel

QOR_KIT_MODULE_ENTRY(sorbel::CSorbelModule)
