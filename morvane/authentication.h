// CAuthentication: the proof of a purchase: a purchase identifier and the
// token the centre handed out. Its XML form for a log hides the token.
#pragma once

#include "authentication_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CAuthentication : public ulmarsh::CObject,
                        public ulmarsh::CInterfaceImpl<IAuthentication>,
                        public ulmarsh::CSerializible2XmlImpl<CAuthentication>,
                        public CPythonObjectImpl<IAuthentication>
{
public:
    static constexpr const char* TypeId = "33714C92-2FD0-4c99-91AB-65AA487269A4";

    explicit CAuthentication(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IAuthentication>(node),
          CSerializible2XmlImpl<CAuthentication>(node, &m_propertySet),
          CPythonObjectImpl<IAuthentication>(node, "loyalty::IAuthentication *")
    {
    }

    ULMARSH_ACCESSORS(AUTHENTICATION_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(AUTHENTICATION_PROPERTIES)
};

}  // namespace loyalty
