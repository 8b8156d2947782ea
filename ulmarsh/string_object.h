// CStringObject: a text, "ulmarsh::IString".
#pragma once

#include "str_property.h"
#include "string_interface.h"
#include "text_object.h"

namespace ulmarsh {

// Behaviour and constructors come from CTextObject, here over IString and CStrProperty; only the
// class identifier is added.
class CStringObject : public CTextObject<IString, CStrProperty>
{
public:
    static constexpr const char* TypeId = "A5F38DBF-A217-42ed-A868-3CDAD913A6CF";
    using CTextObject::CTextObject;
};

}  // namespace ulmarsh
