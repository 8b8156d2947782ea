// CCalcParams: how a discount rule computes its discount.
#pragma once

#include "calc_params_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Holds the computation settings as plain properties, with no logic of its own. The accessors and
// the property table both expand from CALC_PARAMS_PROPERTIES, and the XML part works on the same
// m_propertySet, so a change to that list reaches the accessors, the table and the XML form
// together.
class CCalcParams : public ulmarsh::CObject,
                    public ulmarsh::CInterfaceImpl<ICalcParams>,
                    public ulmarsh::CSerializible2XmlImpl<CCalcParams>,
                    public CPythonObjectImpl<ICalcParams>
{
public:
    static constexpr const char* TypeId = "5D784F57-167E-4ca4-8E46-F08955A89E46";

    explicit CCalcParams(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<ICalcParams>(node),
          CSerializible2XmlImpl<CCalcParams>(node, &m_propertySet),
          CPythonObjectImpl<ICalcParams>(node, "loyalty::ICalcParams *")
    {
    }

    ULMARSH_ACCESSORS(CALC_PARAMS_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(CALC_PARAMS_PROPERTIES)
};

}  // namespace loyalty
