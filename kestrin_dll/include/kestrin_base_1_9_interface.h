// IKestrinBase_1_9<M>: IKestrinBase<M> with the core's operations 92-94 of
// kestrin_operations.def; over IMorvane_1_9 it is "loyalty::IKestrin(1.9)".
#pragma once

#include "kestrin_base_interface.h"

namespace loyalty {

template <class M>
class IKestrinBase_1_9 : public IKestrinBase<M>
{
public:
    static constexpr const char* IID = "loyalty::IKestrin(1.9)";

#define KESTRIN_OPERATION_1_9(result, name, parameters) virtual result name parameters = 0;
#include "kestrin_operations.def"

    ~IKestrinBase_1_9() override {}
};

}  // namespace loyalty
