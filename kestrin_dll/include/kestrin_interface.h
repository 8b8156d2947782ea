// IKestrin: the core interface "loyalty::IKestrin(1.11)", the API of the
// cash-register program.
#pragma once

#include "interface.h"
#include "kestrin_operation_types.h"

namespace loyalty {

// Not derived from IKestrin_1_10_1: it repeats operations 1-100 of
// kestrin_operations.def in the same slots, then adds 101-114.
class IKestrin : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IKestrin(1.11)";

#define KESTRIN_OPERATION(result, name, parameters) virtual result name parameters = 0;
#include "kestrin_operations.def"
#undef KESTRIN_OPERATION

    ~IKestrin() override {}
};

}  // namespace loyalty
