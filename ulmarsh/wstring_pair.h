// CWStringPair: a wide name and value, "ulmarsh::IWStringPair".
#pragma once

#include "string_pair_interface.h"
#include "text_pair.h"
#include "wstr_property.h"

namespace ulmarsh {

class CWStringPair : public CTextPair<IWStringPair, CWStrProperty>
{
public:
    static constexpr const char* TypeId = "52D4939C-EE81-49f9-AD96-809BF9A4F9B2";
    using CTextPair::CTextPair;
};

}  // namespace ulmarsh
