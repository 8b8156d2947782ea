// IMorvane_1_10: the client interface "loyalty::IMorvane(1.10)".
#pragma once

#include "morvane_1_9_interface.h"

namespace loyalty {

// 1.9's operations, then 76-79 of morvane_operations.def.
class IMorvane_1_10 : public IMorvane_1_9
{
public:
    static constexpr const char* IID = "loyalty::IMorvane(1.10)";

#define MORVANE_OPERATION_1_10(result, name, parameters) virtual result name parameters = 0;
#include "morvane_operations.def"

    ~IMorvane_1_10() override {}
};

}  // namespace loyalty
