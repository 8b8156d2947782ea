// The entry of a module of the kit's own: QOR_MODULE_ENTRY over its module
// class, built once the libraries are set as the kit's (UseLibraryDefaults),
// so that this is the module's first code to run.
#pragma once

#include "common/library_defaults.h"
#include "user_module.h"

class CLibraryDefaultsUsed
{
protected:
    CLibraryDefaultsUsed() { UseLibraryDefaults(); }
};

// ModuleClass, its first base the one that sets the libraries: bases are
// built in the order they are named.
template <class ModuleClass>
class CKitModule : private CLibraryDefaultsUsed, public ModuleClass
{
};

#define QOR_KIT_MODULE_ENTRY(ModuleClass) QOR_MODULE_ENTRY(CKitModule<ModuleClass>)
