// CPropertyWrapper<C>: the embedded-object property, an object's base-class
// part exposed as one property of the derived class.
#pragma once

#include "property.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

// C declares its own property list with ULMARSH_PROPERTY_SET (property_table.h),
// which makes this class its friend: the wrapper copies through that list and
// calls C's own SaveToXml and LoadFromXml directly, not through the object's
// interface (which the derived class answers).
template <class C>
class CPropertyWrapper : public CProperty {
public:
    // object is the owning object itself seen as its base class C.
    CPropertyWrapper(CPropertySetImpl& owner, C* object, const char* name) : CProperty(owner, name), m_object(object) {}

    // Copies the properties of this embedded part into those of target's.
    bool CopyTo(IProperty* target) override {
        CPropertyWrapper* other = dynamic_cast<CPropertyWrapper*>(target);
        if (other == nullptr) return false;
        return m_object->m_propertySet.CopyPropertiesTo(&other->m_object->m_propertySet);
    }

    // The embedded part inside a new child element named after the property.
    // 0, or the part's negative result; the cursor comes back either way, so
    // a failing part fails the whole save instead of leaving the properties
    // after it written inside its element.
    int SaveToXml(IXml* node, int flags) override {
        CXmlNavigator navigator(node);
        navigator.AddChild(m_name);
        const int result = m_object->C::SaveToXml(node, flags);
        return result < 0 ? result : 0;
    }

    // Reads the embedded part from the child element named after the
    // property; without one the part stays as it is. Results and cursor as
    // for SaveToXml.
    int LoadFromXml(IXml* node) override {
        CXmlNavigator navigator(node);
        if (!navigator.FirstChild(m_name)) return 0;
        const int result = m_object->C::LoadFromXml(node);
        return result < 0 ? result : 0;
    }

private:
    C* m_object;
};

}  // namespace ulmarsh
