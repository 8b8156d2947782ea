// CMemoryCounter: the bytes Python holds, counted by allocator hooks.
#pragma once

#include <cstdint>

// Wraps Python's three allocator domains with counting functions. The
// interpreter is preinitialised with the plain malloc allocator, so every
// block, whichever domain made it, is a malloc block whose size
// malloc_usable_size tells, also for blocks made before the hooks.
class CMemoryCounter
{
public:
    // Installs the hooks around the current allocators and starts from 0.
    // After Py_PreInitialize, before Py_InitializeFromConfig.
    static void Install();
    // Puts the wrapped allocators back (the hooks' code may be unloaded with
    // the module) and reads 0 again. After Py_FinalizeEx.
    static void Uninstall();
    // Bytes held now; 0 when not installed and never below 0.
    static int64_t Used();
};
