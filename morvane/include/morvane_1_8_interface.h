// IMorvane_1_8: the client interface "loyalty::IMorvane(1.8.1)".
#pragma once

#include "interface.h"
#include "morvane_operation_types.h"

namespace loyalty {

// Operations 1-73 of morvane_operations.def, where their contracts stand.
class IMorvane_1_8 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IMorvane(1.8.1)";

#define MORVANE_OPERATION_1_8(result, name, parameters) virtual result name parameters = 0;
#include "morvane_operations.def"

    ~IMorvane_1_8() override {}
};

}  // namespace loyalty
