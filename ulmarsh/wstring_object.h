// CWStringObject: a wide text, "ulmarsh::IWString".
#pragma once

#include "string_interface.h"
#include "text_object.h"
#include "wstr_property.h"

namespace ulmarsh {

class CWStringObject : public CTextObject<IWString, CWStrProperty>
{
public:
    static constexpr const char* TypeId = "9FACE9C8-96B0-4c6c-AAD4-A4008EEEAD8A";
    using CTextObject::CTextObject;
};

}  // namespace ulmarsh
