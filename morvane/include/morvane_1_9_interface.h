// IMorvane_1_9: the client interface "loyalty::IMorvane(1.9)".
#pragma once

#include "morvane_1_8_interface.h"

namespace loyalty {

// 1.8.1's operations, then 74-75 of morvane_operations.def.
class IMorvane_1_9 : public IMorvane_1_8
{
public:
    static constexpr const char* IID = "loyalty::IMorvane(1.9)";

#define MORVANE_OPERATION_1_9(result, name, parameters) virtual result name parameters = 0;
#include "morvane_operations.def"

    ~IMorvane_1_9() override {}
};

}  // namespace loyalty
