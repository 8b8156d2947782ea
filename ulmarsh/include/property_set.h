// CPropertySetImpl: an object's property list, its IPropertySet and IClonable.
#pragma once

#include "clonable.h"
#include "exception.h"
#include "inline_list.h"
#include "interface_impl.h"
#include "object_interface.h"
#include "property_interface.h"
#include "property_set_interface.h"
#include "smart_interface.h"
#include "sys_object_interface.h"

namespace ulmarsh {

class CProperty;

// The properties in declaration order; the list does not own them. More
// than nearly any class has live in the list itself.
typedef CInlineList<IProperty*, 16> PropertyList;

// A data member of the owning object, constructed with the object's node
// before any property. Its two parts register "ulmarsh::IClonable" and
// "ulmarsh::IPropertySet" with the node, so the object answers both through
// it (a derived class's set, built later, replaces its base's). Since it is a
// member and not a base, it forwards the Interface operations to the object.
class CPropertySetImpl : public CClonableImpl, public CInterfaceImpl<IPropertySet>
{
public:
    explicit CPropertySetImpl(ISysObject* node) : CClonableImpl(node), CInterfaceImpl<IPropertySet>(node) {}
    ~CPropertySetImpl() override {}

    // Interface, for both parts.

    // The node's answer: the object's registered parts, without consulting
    // the object's QueryAggregated.
    Interface* QueryInterface(const char* id) override { return m_owner->QueryInterface(id); }
    // The object's count, read while a temporary reference of this call is
    // still held: one more than what is left afterwards.
    int Release() override { return SI<IObject>(m_owner)->Release(); }
    int AddRef() override { return SI<IObject>(m_owner)->AddRef(); }
    const char* GetErrorText(int code) override { return SI<IObject>(m_owner)->GetErrorText(code); }
    const char* GetLastErrorText(int code) override { return SI<IObject>(m_owner)->GetLastErrorText(code); }

    // IClonable: copies property by property, paired by position, so target
    // must be an object of the same class. Throws -401 when target is empty
    // or answers no "ulmarsh::IPropertySet".
    bool CopyTo(const SI<Interface>& target) override
    {
        SI<IPropertySet> other(target);
        const unsigned count = GetCount();
        if (other->GetCount() != count) return false;
        for (unsigned i = 0; i < count; ++i) {
            if (!m_properties[i]->CopyTo(other->GetProperty(i))) return false;
        }
        return true;
    }

    // The same between two property lists known to the caller (the embedded
    // part of an object and that of another); false for a NULL target.
    bool CopyPropertiesTo(CPropertySetImpl* target)
    {
        if (target == nullptr || target->m_properties.size() != m_properties.size()) return false;
        for (size_t i = 0; i < m_properties.size(); ++i) {
            if (!m_properties[i]->CopyTo(target->m_properties[i])) return false;
        }
        return true;
    }

    // IPropertySet
    unsigned GetCount() override { return static_cast<unsigned>(m_properties.size()); }
    IProperty* GetProperty(unsigned index) override
    {
        return index < m_properties.size() ? m_properties[index] : nullptr;
    }

    const PropertyList& GetProperties() const { return m_properties; }
    // The owning object's node (no reference added).
    ISysObject* GetOwner() const { return m_owner; }

private:
    friend class CProperty;
    // Appends property at the end; a CProperty calls it as it is built, so
    // every entry is one.
    void AddProperty(IProperty* property) { m_properties.push_back(property); }

    PropertyList m_properties;
};

}  // namespace ulmarsh
