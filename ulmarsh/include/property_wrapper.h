// CPropertyWrapper<C>: the embedded-object property, an object's base-class
// part exposed as one property of the derived class.
#pragma once

#include "property.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

// What every embedded-object property offers whatever its C: the embedded
// part's own property list, so that generic code can walk into it.
class CEmbeddedProperty : public CProperty
{
public:
    CPropertySetImpl& GetEmbeddedProperties() const { return *m_embedded; }

protected:
    CEmbeddedProperty(CPropertySetImpl& owner, const char* name, const char* xmlName, CPropertySetImpl* embedded)
        : CProperty(owner, name, xmlName), m_embedded(embedded)
    {
    }
    ~CEmbeddedProperty() {}

    CPropertySetImpl* m_embedded;
};

// C declares its own property list with a property table (property_table.h),
// which makes this class its friend: the wrapper copies through that list and
// calls C's own SaveToXml and LoadFromXml directly, not through the object's
// interface (which the derived class answers).
template <class C>
class CPropertyWrapper : public CEmbeddedProperty
{
public:
    // object is the owning object itself seen as its base class C, already
    // built; a NULL xmlName is the name.
    CPropertyWrapper(CPropertySetImpl& owner, C* object, const char* name, const char* xmlName = nullptr)
        : CEmbeddedProperty(owner, name, xmlName, &object->m_propertySet), m_object(object)
    {
    }

    // Copies the properties of this embedded part into those of target's.
    bool CopyTo(IProperty* target) override
    {
        CPropertyWrapper* other = PropertyLike(*this, target);
        if (other == nullptr) return false;
        return m_embedded->CopyPropertiesTo(other->m_embedded);
    }

protected:
    // The embedded part, in its own XML form, inside a new child element
    // name. 0, or the part's negative result; the cursor comes back either
    // way, so a failing part fails the whole save instead of leaving the
    // properties after it written inside its element.
    int SaveAs(IXml* node, int flags, const char* name) override
    {
        CXmlNavigator navigator(node);
        navigator.AddChild(name);
        const int result = m_object->C::SaveToXml(node, flags);
        return result < 0 ? result : 0;
    }

    // Reads the embedded part from the child element name; without one the
    // part stays as it is. Results and cursor as for SaveAs.
    int LoadAs(IXml* node, const char* name) override
    {
        CXmlNavigator navigator(node);
        if (!navigator.FirstChild(name)) return 0;
        const int result = m_object->C::LoadFromXml(node);
        return result < 0 ? result : 0;
    }

private:
    C* m_object;
};

}  // namespace ulmarsh
