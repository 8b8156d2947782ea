// A module that tells its version through IModuleInfo.
#include "module.h"
#include "user_module.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 11, 2230, "Feb  9 2016"};

QOR_MODULE_ENTRY(ulmarsh::CModule)
