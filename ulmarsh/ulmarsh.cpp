// The framework library's entry: query_interface, its only export.
#include "framework_module.h"
#include "common/kit_module.h"
#include "user_module.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 4, 2230, "Feb  9 2016"};

QOR_KIT_MODULE_ENTRY(ulmarsh::CFrameworkModule)
