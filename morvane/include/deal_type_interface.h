// IDealType: a type of deal with its condition and discount rules.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

#define DEAL_TYPE_PROPERTIES(P)                                            \
    P(Int64, ID, "ID", 0)                                                  \
    P(Text, Name, "Name", "")                                              \
    P(Text, Desc, "Desc", "")                                              \
    P(Bool, Exclusive, "Exclusive", false)                                 \
    P(Object<ulmarsh::IObjectCollection>, CondRules, "CondRules", nullptr) \
    P(Object<ulmarsh::IObjectCollection>, DiscRules, "DiscRules", nullptr)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
// CondRules holds ICondRule entries, DiscRules IDiscRule entries.
class IDealType : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IDealType(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(DEAL_TYPE_PROPERTIES)
    ~IDealType() override {}
};

}  // namespace loyalty
