// IKestrin_1_10: the core's operations up to 99 over the client's 1.10
// interface; handed out as its successor IKestrin_1_10_1.
#pragma once

#include "kestrin_base_1_9_interface.h"
#include "morvane_1_10_interface.h"

namespace loyalty {

// The client's 1.10 operations (1-79), then 80-99 of kestrin_operations.def.
class IKestrin_1_10 : public IKestrinBase_1_9<IMorvane_1_10>
{
public:
    static constexpr const char* IID = "loyalty::IKestrin(1.10)";

    // The older forms stay callable beside the ones with a cheque.
    using IKestrinBase_1_9<IMorvane_1_10>::AuthPoints;
    using IKestrinBase_1_9<IMorvane_1_10>::Refund;

#define KESTRIN_OPERATION_1_10(result, name, parameters) virtual result name parameters = 0;
#include "kestrin_operations.def"

    ~IKestrin_1_10() override {}
};

}  // namespace loyalty
