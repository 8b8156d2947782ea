// CObjectProperty<I>: a child-object property.
#pragma once

#include <cstddef>

#include "clonable_interface.h"
#include "clone_into.h"
#include "factory_interface.h"
#include "property.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "sys_object_interface.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

// What every child-object property offers whatever its I, so that generic
// code can walk a property set down into the children.
class CObjectPropertyBase : public CProperty
{
public:
    // The identifier of the interface the child is held by.
    virtual const char* GetInterfaceId() const = 0;
    // The held child without a reference added, or NULL.
    virtual Interface* GetChild() const = 0;
    // As the property's Set: queries child for the interface (NULL, or an
    // object without it, empties the property).
    virtual void SetChild(Interface* child) = 0;

protected:
    using CProperty::CProperty;
    ~CObjectPropertyBase() {}
};

// Holds the child through its I part (the smart pointer is the value; it may
// be empty). The child is created by the owner, usually in its OnCreate, and
// released in its OnDestroy. Saved and restored through the factory, as an
// element named after the property.
template <class I>
class CObjectProperty : public CObjectPropertyBase, public SI<I>
{
public:
    // Accessor types of the accessor convention.
    typedef I* GetType;
    typedef I* SetType;

    // factory is node's (no reference held); the property starts empty. A
    // NULL xmlName is the name.
    CObjectProperty(ISysObject* node, CPropertySetImpl& owner, const char* name, const char* xmlName = nullptr)
        : CObjectPropertyBase(owner, name, xmlName), m_factory(node != nullptr ? node->GetFactory() : nullptr)
    {
    }
    // The same with the node of the property set's owner.
    CObjectProperty(CPropertySetImpl& owner, const char* name) : CObjectProperty(owner.GetOwner(), owner, name) {}
    // The form of a property table's entry, whose start value is always
    // nullptr: the child is made by the owner's OnCreate.
    CObjectProperty(CPropertySetImpl& owner, const char* name, const char* xmlName, std::nullptr_t)
        : CObjectProperty(owner.GetOwner(), owner, name, xmlName)
    {
    }

    // Get (the held I* without a reference, NULL when empty) is the smart
    // pointer's.
    using SI<I>::Get;

    // Holds child's I part with a reference of its own and releases what was
    // held before; NULL, or an object without I, empties the property.
    void Set(I* child) { Hold(child); }

    const char* GetInterfaceId() const override { return I::IID; }
    Interface* GetChild() const override { return SI<I>::Get(); }
    void SetChild(Interface* child) override { Hold(child); }

    // Target gets a clone of the held child (made through the child's
    // IClonable), or is emptied when this holds nothing; an empty list like
    // the child that target holds takes clones of the child's entries
    // instead (CloneInto). False when target is of another kind or
    // interface, or the child is not clonable (target is then unchanged).
    bool CopyTo(IProperty* target) override
    {
        CObjectProperty* other = PropertyLike(*this, target);
        if (other == nullptr) return false;
        if (Get() == nullptr) {
            other->Hold(nullptr);
            return true;
        }
        SI<IClonable> clonable(Get());
        if (clonable.Get() == nullptr) return false;
        SI<Interface> clone = CloneInto(clonable.Get(), other->Get());
        other->Hold(clone.Get());
        return true;
    }

protected:
    // Appends the child's saved form (the factory's SaveObjectToXml, as the
    // element name) as the last child of the cursor element; the cursor does
    // not move. 0, also when nothing is written: the property is empty, the
    // child has no XML form, or there is no factory. -1 when the factory
    // cannot save the child (it logs why): a form without the child would
    // lose its data, so the whole save fails.
    int SaveAs(IXml* node, int flags, const char* name) override
    {
        if (Get() == nullptr || m_factory == nullptr) return 0;
        SI<ISerializible2Xml> child(Get());
        if (child.Get() == nullptr) return 0;
        SI<IXml> saved;
        saved.Attach(m_factory->SaveObjectToXml(name, child.Get(), flags));
        if (saved.Get() == nullptr) return -1;
        node->AppendChildXml(saved.Get());
        return 0;
    }

    // Restores the child from the child element name (the factory's
    // RestoreObjectFromXml). Without such an element, or without a
    // factory, the property keeps what it holds; an element the factory cannot
    // restore empties it (the factory logs why). Always 0.
    int LoadAs(IXml* node, const char* name) override
    {
        if (m_factory == nullptr) return 0;
        CXmlNavigator navigator(node);
        if (!navigator.FirstChild(name)) return 0;
        // The factory leaves the cursor on the child element it read.
        ISerializible2Xml* restored = m_factory->RestoreObjectFromXml(node, nullptr);
        Hold(restored);
        if (restored != nullptr) restored->Release();
        return 0;
    }

private:
    void Hold(Interface* child)
    {
        this->Attach(child != nullptr ? static_cast<I*>(child->QueryInterface(I::IID)) : nullptr);
    }

    IFactory* m_factory;
};

}  // namespace ulmarsh
