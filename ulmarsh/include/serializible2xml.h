// CSerializible2XmlImpl<T>: an object's XML form as the walk over its
// properties.
#pragma once

#include "common/exception_boundary.h"
#include "exception.h"
#include "interface_impl.h"
#include "property.h"
#include "property_set.h"
#include "serializible2xml_interface.h"

namespace ulmarsh {

// A base of T, bound to T's property set: the properties write themselves in
// declaration order, each under its XML name, onto the element where the
// caller left the cursor and read themselves from it. T names its type
// identifier as T::TypeId.
template <class T>
class CSerializible2XmlImpl : public CInterfaceImpl<ISerializible2Xml>
{
public:
    // Registers "ulmarsh::ISerializible2Xml" with node. properties is T's
    // property set member, which need not be built yet: it is only kept.
    CSerializible2XmlImpl(ISysObject* node, CPropertySetImpl* properties)
        : CInterfaceImpl<ISerializible2Xml>(node), m_propertySet(properties)
    {
    }
    ~CSerializible2XmlImpl() override {}

    // 0, or the negative result of the first property that failed (the ones
    // after it are not written); -1 for a NULL node. Each property returns
    // the cursor, so the cursor ends where it started either way.
    int SaveToXml(IXml* node, int flags) override
    {
        return Walk(node, [&](CProperty* property) { return property->SaveToClassXml(node, flags); });
    }

    // As SaveToXml, reading.
    int LoadFromXml(IXml* node) override
    {
        return Walk(node, [&](CProperty* property) { return property->LoadFromClassXml(node); });
    }

    const char* GetClassId() override { return T::TypeId; }

private:
    // An interface boundary: what a property throws becomes a negative code.
    template <class Step>
    int Walk(IXml* node, Step step)
    {
        if (node == nullptr) return -1;
        const auto handlers = BoundaryHandlers{
            [](const CException& e) { return e.GetCode() < 0 ? e.GetCode() : -1; },
            [](const auto&...) { return -1; },
        };
        const auto walk = [&] {
            // Every property of a set is a CProperty: only CProperty adds one.
            for (IProperty* property : m_propertySet->GetProperties()) {
                const int result = step(static_cast<CProperty*>(property));
                if (result < 0) return result;
            }
            return 0;
        };
        return AtExceptionBoundary<CException>(walk, handlers);
    }

    CPropertySetImpl* m_propertySet;
};

}  // namespace ulmarsh
