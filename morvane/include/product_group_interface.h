// IProductGroup: the products a deal rule applies to.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"
#include "string_collection_interface.h"

#define PRODUCT_GROUP_PROPERTIES(P)                                        \
    P(Object<ulmarsh::IStringCollection>, Products, "Products", nullptr)   \
    P(Object<ulmarsh::IStringCollection>, Templates, "Templates", nullptr) \
    P(PairList, Classifiers, "Classifiers", "Classifier")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
// Classifiers holds string pairs, created under the name "Classifier".
class IProductGroup : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IProductGroup(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(PRODUCT_GROUP_PROPERTIES)
    ~IProductGroup() override {}
};

}  // namespace loyalty
