// IKestrin_1_8: the core interface "loyalty::IKestrin(1.8.1)".
#pragma once

#include "kestrin_base_interface.h"
#include "morvane_1_8_interface.h"

namespace loyalty {

// The client's 1.8.1 operations (1-73), then 80-91 of kestrin_operations.def.
class IKestrin_1_8 : public IKestrinBase<IMorvane_1_8>
{
public:
    static constexpr const char* IID = "loyalty::IKestrin(1.8.1)";

    ~IKestrin_1_8() override {}
};

}  // namespace loyalty
