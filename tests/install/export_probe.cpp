// A module with further exports, as the processing-centre client has for the
// callbacks that the shared SOAP runtime looks up by name.
#include "module.h"
#include "user_module.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, "Feb  9 2016"};

QOR_MODULE_ENTRY(ulmarsh::CModule)

// Listed by name.
extern "C" __attribute__((visibility("default"))) int probe_callback()
{
    return 1;
}

// Listed by a pattern over its mangled name.
__attribute__((visibility("default"))) int probe_hook(int value)
{
    return value;
}

// Visible to the compiler, but in no list: the module must not export it.
extern "C" __attribute__((visibility("default"))) int probe_unlisted()
{
    return 2;
}
