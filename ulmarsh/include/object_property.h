// CObjectProperty<I>: a child-object property.
#pragma once

#include "clonable_interface.h"
#include "factory_interface.h"
#include "property.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "sys_object_interface.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

// Holds the child through its I part (the smart pointer is the value; it may
// be empty). The child is created by the owner, usually in its OnCreate, and
// released in its OnDestroy. Saved and restored through the factory, as an
// element named after the property.
template <class I>
class CObjectProperty : public CProperty, public SI<I> {
public:
    // Accessor types of the accessor convention.
    typedef I* GetType;
    typedef I* SetType;

    // factory is node's (no reference held); the property starts empty.
    CObjectProperty(ISysObject* node, CPropertySetImpl& owner, const char* name)
        : CProperty(owner, name), m_factory(node != nullptr ? node->GetFactory() : nullptr) {}
    // The same with the node of the property set's owner.
    CObjectProperty(CPropertySetImpl& owner, const char* name) : CObjectProperty(owner.GetOwner(), owner, name) {}

    // Get (the held I* without a reference, NULL when empty) is the smart
    // pointer's.
    using SI<I>::Get;

    // Holds child's I part with a reference of its own and releases what was
    // held before; NULL, or an object without I, empties the property.
    void Set(I* child) { Hold(child); }

    // Target gets a clone of the held child (made through the child's
    // IClonable), or is emptied when this holds nothing. False when target is
    // of another kind or interface, or the child is not clonable (target is
    // then unchanged).
    bool CopyTo(IProperty* target) override {
        CObjectProperty* other = dynamic_cast<CObjectProperty*>(target);
        if (other == nullptr) return false;
        if (Get() == nullptr) {
            other->Hold(nullptr);
            return true;
        }
        SI<IClonable> clonable(Get());
        if (clonable.Get() == nullptr) return false;
        SI<Interface> clone = clonable->Clone();
        other->Hold(clone.Get());
        return true;
    }

    // Appends the child's saved form (the factory's SaveObjectToXml) as the
    // last child of the cursor element; the cursor does not move. 0, also
    // when nothing is written: the property is empty, the child has no XML
    // form, or there is no factory. -1 when the factory cannot save the child
    // (it logs why): a form without the child would lose its data, so the
    // whole save fails.
    int SaveToXml(IXml* node, int flags) override {
        if (Get() == nullptr || m_factory == nullptr) return 0;
        SI<ISerializible2Xml> child(Get());
        if (child.Get() == nullptr) return 0;
        SI<IXml> saved;
        saved.Attach(m_factory->SaveObjectToXml(m_name, child.Get(), flags));
        if (saved.Get() == nullptr) return -1;
        node->AppendChildXml(saved.Get());
        return 0;
    }

    // Restores the child from the child element named after the property (the
    // factory's RestoreObjectFromXml). Without such an element, or without a
    // factory, the property keeps what it holds; an element the factory cannot
    // restore empties it (the factory logs why). Always 0.
    int LoadFromXml(IXml* node) override {
        if (m_factory == nullptr) return 0;
        CXmlNavigator navigator(node);
        if (!navigator.FirstChild(m_name)) return 0;
        // The factory leaves the cursor on the child element it read.
        ISerializible2Xml* restored = m_factory->RestoreObjectFromXml(node, nullptr);
        Hold(restored);
        if (restored != nullptr) restored->Release();
        return 0;
    }

private:
    void Hold(Interface* child) {
        this->Attach(child != nullptr ? static_cast<I*>(child->QueryInterface(I::IID)) : nullptr);
    }

    IFactory* m_factory;
};

}  // namespace ulmarsh
