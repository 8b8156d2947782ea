// IDiscRule: the discount rule of a deal type.
#pragma once

#include "calc_params_interface.h"
#include "product_group_interface.h"
#include "property_table.h"

#define DISC_RULE_PROPERTIES(P)                               \
    P(Object<ICalcParams>, CalcParams, "CalcParams", nullptr) \
    P(Double, LowBoundQnt, "LowBoundQnt", 0.0)                \
    P(Double, HighBoundQnt, "HighBoundQnt", 0.0)              \
    P(Object<IProductGroup>, ProdGrp, "ProdGrp", nullptr)     \
    P(Text, ProdGrpUse, "ProdGrpUse", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IDiscRule : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IDiscRule(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(DISC_RULE_PROPERTIES)
    ~IDiscRule() override {}
};

}  // namespace loyalty
