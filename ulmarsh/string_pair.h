// CStringPair: a name and a value, "ulmarsh::IStringPair".
#pragma once

#include "str_property.h"
#include "string_pair_interface.h"
#include "text_pair.h"

namespace ulmarsh {

class CStringPair : public CTextPair<IStringPair, CStrProperty>
{
public:
    static constexpr const char* TypeId = "F75B8E47-D60D-4788-B977-A902CCA10FB7";
    using CTextPair::CTextPair;
};

}  // namespace ulmarsh
