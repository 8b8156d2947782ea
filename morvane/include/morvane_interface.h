// IMorvane: the client interface "loyalty::IMorvane(1.11)".
#pragma once

#include "interface.h"
#include "morvane_operation_types.h"

namespace loyalty {

// Not derived from IMorvane_1_10: it repeats operations 1-79 of
// morvane_operations.def in the same slots, then adds 80-81.
class IMorvane : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IMorvane(1.11)";

#define MORVANE_OPERATION_1_8(result, name, parameters) virtual result name parameters = 0;
#define MORVANE_OPERATION_1_9(result, name, parameters) virtual result name parameters = 0;
#define MORVANE_OPERATION_1_10(result, name, parameters) virtual result name parameters = 0;
#define MORVANE_OPERATION_1_11(result, name, parameters) virtual result name parameters = 0;
#include "morvane_operations.def"

    ~IMorvane() override {}
};

}  // namespace loyalty
