// CAccStatementParams: the parameters of an account statement that a request
// asks for.
#pragma once

#include "acc_statement_params_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Holds the parameters of an account statement as a property set, built entirely from one property
// list. The same set drives the generic XML form, while the interface and script bases expose the
// object to callers. There are no creation or teardown steps of its own.
class CAccStatementParams : public ulmarsh::CObject,
                            public ulmarsh::CInterfaceImpl<IAccStatementParams>,
                            public ulmarsh::CSerializible2XmlImpl<CAccStatementParams>,
                            public CPythonObjectImpl<IAccStatementParams>
{
public:
    static constexpr const char* TypeId = "3C0B6F7D-B8B1-4c5b-BBAA-55858F0770D6";

    explicit CAccStatementParams(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IAccStatementParams>(node),
          CSerializible2XmlImpl<CAccStatementParams>(node, &m_propertySet),
          CPythonObjectImpl<IAccStatementParams>(node, "loyalty::IAccStatementParams *")
    {
    }

    ULMARSH_ACCESSORS(ACC_STATEMENT_PARAMS_PROPERTIES)

private:
    // Expands the same list as the accessors above, so a property added to the list gets both its
    // accessors and its table entry.
    ULMARSH_PROPERTY_TABLE(ACC_STATEMENT_PARAMS_PROPERTIES)
};

}  // namespace loyalty
