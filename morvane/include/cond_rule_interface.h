// ICondRule: the condition rule of a deal type.
#pragma once

#include "product_group_interface.h"
#include "property_table.h"

#define COND_RULE_PROPERTIES(P)                           \
    P(Double, MinQnt, "MinQnt", 0.0)                      \
    P(Object<IProductGroup>, ProdGrp, "ProdGrp", nullptr) \
    P(Text, ProdGrpUse, "ProdGrpUse", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class ICondRule : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ICondRule(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(COND_RULE_PROPERTIES)
    ~ICondRule() override {}
};

}  // namespace loyalty
