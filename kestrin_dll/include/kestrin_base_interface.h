// IKestrinBase<M>: a client interface version M with the core's operations
// 80-91 of kestrin_operations.def, where their contracts stand.
#pragma once

#include "kestrin_operation_types.h"

namespace loyalty {

// Handed out only through the versions built on it.
template <class M>
class IKestrinBase : public M
{
public:
#define KESTRIN_OPERATION_BASE(result, name, parameters) virtual result name parameters = 0;
#include "kestrin_operations.def"

    ~IKestrinBase() override {}
};

}  // namespace loyalty
