// IModuleMemory: what the script module's information object answers for
// "ulmarsh::Interface", so that the core can bound the interpreter's memory.
#pragma once

#include <cstdint>

#include "interface.h"

class IModuleMemory : public ulmarsh::Interface
{
public:
    // Asked for by the root identifier: the interface has none of its own.
    static constexpr const char* IID = ulmarsh::Interface::IID;

    // Bytes the module's interpreter holds now (0 before it starts), capped
    // at INT32_MAX.
    virtual int32_t GetMemoryUsage() = 0;
    ~IModuleMemory() override {}
};
