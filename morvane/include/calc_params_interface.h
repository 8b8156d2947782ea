// ICalcParams: how a discount rule computes its discount.
#pragma once

#include "property_table.h"

#define CALC_PARAMS_PROPERTIES(P)       \
    P(Int64, Fix, "Fix", 0)             \
    P(Long, Percent, "Percent", 0)      \
    P(Int64, MinResult, "MinResult", 0) \
    P(Int64, MaxResult, "MaxResult", 0)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
// Percent is 32 bits, the others 64.
class ICalcParams : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ICalcParams(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(CALC_PARAMS_PROPERTIES)
    ~ICalcParams() override {}
};

}  // namespace loyalty
