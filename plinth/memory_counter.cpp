/*
 * Counts the bytes in live Python blocks by standing between the interpreter and the allocators of
 * its raw, mem and object domains. A hook receives its domain's CDomain as context, calls the
 * allocator saved there and moves one shared atomic total by the block's usable size. Install
 * saves and replaces the allocators, Uninstall puts them back and clears the total.
 */
#include "memory_counter.h"

#include <Python.h>
#include <malloc.h>

#include <atomic>

namespace {

// Blocks of the raw domain are made and freed without the GIL.
std::atomic<int64_t> g_used{0};
bool g_installed = false;

struct CDomain
{
    PyMemAllocatorDomain domain;
    PyMemAllocatorEx wrapped;
};
CDomain g_domains[] = {{PYMEM_DOMAIN_RAW, {}}, {PYMEM_DOMAIN_MEM, {}}, {PYMEM_DOMAIN_OBJ, {}}};

int64_t SizeOf(void* block)
{
    return block != nullptr ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
}

void* CountedMalloc(void* context, size_t size)
{
    const PyMemAllocatorEx& inner = static_cast<CDomain*>(context)->wrapped;
    void* block = inner.malloc(inner.ctx, size);
    g_used += SizeOf(block);
    return block;
}

void* CountedCalloc(void* context, size_t count, size_t size)
{
    const PyMemAllocatorEx& inner = static_cast<CDomain*>(context)->wrapped;
    void* block = inner.calloc(inner.ctx, count, size);
    g_used += SizeOf(block);
    return block;
}

void* CountedRealloc(void* context, void* block, size_t size)
{
    const PyMemAllocatorEx& inner = static_cast<CDomain*>(context)->wrapped;
    // Measured before the call, since a successful realloc may have freed the old block. Growing
    // from 24 to 40 usable bytes adds 16; a NULL block counts as 0.
    const int64_t before = SizeOf(block);
    void* moved = inner.realloc(inner.ctx, block, size);
    // A failed realloc leaves the old block as it was.
    if (moved != nullptr) g_used += SizeOf(moved) - before;
    return moved;
}

void CountedFree(void* context, void* block)
{
    const PyMemAllocatorEx& inner = static_cast<CDomain*>(context)->wrapped;
    // The size has to be read while the block still exists.
    g_used -= SizeOf(block);
    inner.free(inner.ctx, block);
}

}  // namespace

void CMemoryCounter::Install()
{
    // A second pass would save the hooks as their own wrapped allocators, and the next allocation
    // would call itself without end.
    if (g_installed) return;
    g_used = 0;
    for (CDomain& domain : g_domains) {
        PyMem_GetAllocator(domain.domain, &domain.wrapped);
        PyMemAllocatorEx hooks = {&domain, CountedMalloc, CountedCalloc, CountedRealloc, CountedFree};
        PyMem_SetAllocator(domain.domain, &hooks);
    }
    g_installed = true;
}

void CMemoryCounter::Uninstall()
{
    if (!g_installed) return;
    for (CDomain& domain : g_domains) PyMem_SetAllocator(domain.domain, &domain.wrapped);
    g_installed = false;
    g_used = 0;
}

int64_t CMemoryCounter::Used()
{
    // Freeing a block made before the hooks subtracts bytes that were never added, so the total
    // can drop below 0.
    const int64_t used = g_used;
    return used > 0 ? used : 0;
}
