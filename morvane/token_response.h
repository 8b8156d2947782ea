// CTokenResponse: the answer to an authentication-token request.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"
#include "token_response_interface.h"

namespace loyalty {

// No life-cycle hooks and no validation; its XML form is the generic one of
// the property list.
class CTokenResponse : public ulmarsh::CObject,
                       public ulmarsh::CInterfaceImpl<ITokenResponse>,
                       public ulmarsh::CSerializible2XmlImpl<CTokenResponse>,
                       public CPythonObjectImpl<ITokenResponse>
{
public:
    static constexpr const char* TypeId = "0EF0D78B-D382-4916-94AD-0443996E56AA";

    explicit CTokenResponse(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<ITokenResponse>(node),
          CSerializible2XmlImpl<CTokenResponse>(node, &m_propertySet),
          CPythonObjectImpl<ITokenResponse>(node, "loyalty::ITokenResponse *")
    {
    }

    ULMARSH_ACCESSORS(TOKEN_RESPONSE_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(TOKEN_RESPONSE_PROPERTIES)
};

}  // namespace loyalty
