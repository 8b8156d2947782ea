// IKestrin_1_10_1: the core interface "loyalty::IKestrin(1.10.1)", also
// handed out for "loyalty::IKestrin(1.10)".
#pragma once

#include "kestrin_1_10_interface.h"

namespace loyalty {

// IKestrin_1_10, then operation 100 of kestrin_operations.def.
class IKestrin_1_10_1 : public IKestrin_1_10
{
public:
    static constexpr const char* IID = "loyalty::IKestrin(1.10.1)";

#define KESTRIN_OPERATION_1_10_1(result, name, parameters) virtual result name parameters = 0;
#include "kestrin_operations.def"

    ~IKestrin_1_10_1() override {}
};

}  // namespace loyalty
