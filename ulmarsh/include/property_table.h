// Declaring an object's properties from one table.
//
// A class with properties writes its list once, as an X-macro whose entries
// are P(Kind, Name): Kind one of the kinds below, Name the property's name,
// which is also its XML name:
//
//   #define CHEQUE_ITEM_PROPERTIES(P)  (one entry a line, each line but
//       P(Text, Product)               the last ending in a backslash)
//       P(Double, Quantity)
//       P(Int64, Amount)
//       P(Int, Position)
//       P(Object<ulmarsh::IObjectCollection>, ChequeItemAttr)
//
// and expands it where it is needed:
// - in the interface: ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES) declares
//   GetProduct/SetProduct, GetQuantity/SetQuantity, ... in table order;
// - in the class: ULMARSH_PROPERTY_SET, then (for a class derived from another
//   class with properties) ULMARSH_EMBEDDED_PROPERTY(Base, Name), then
//   ULMARSH_PROPERTIES(CHEQUE_ITEM_PROPERTIES) declares the property list and
//   one member m_<Name> of the nested class C<Name>Property per entry, in
//   table order, which is the order of the property set, of copying and of
//   the XML form; ULMARSH_ACCESSORS(CHEQUE_ITEM_PROPERTIES) defines the
//   accessors over them.
// The per-entry macros (ULMARSH_PROPERTY_MEMBER, ULMARSH_PROPERTY_ACCESSORS,
// ULMARSH_PROPERTY_ABSTRACT) serve a class whose interface versions or
// hand-written accessors cover only part of its table.
//
// Start values other than empty, 0, 0.0 and false are set in the class's
// constructor body, after every property is registered.
#pragma once

#include "object_property.h"
#include "property_set.h"
#include "property_wrapper.h"
#include "std_property.h"
#include "str_property.h"

namespace ulmarsh {
namespace props {

// The kinds a table names, with the accessor types of the accessor convention:
// Text gets const char* (never NULL) and sets a copy of a const char* (NULL
// stores ""); the numbers and Bool get and set const references; Object<I>
// gets the held I* without a reference and sets by querying the argument for
// I (NULL, or an object without I, empties the property).
typedef CStrProperty Text;
typedef CStdProperty<int> Int;
typedef CLongProperty Long;  // 32 bits
typedef CStdProperty<long long> Int64;
typedef CStdProperty<double> Double;
typedef CStdProperty<bool> Bool;
template <class I>
using Object = CObjectProperty<I>;

}  // namespace props
}  // namespace ulmarsh

// The class's property list, built with the object's node before the
// properties that follow it. Makes CPropertyWrapper a friend, so that a
// derived class can embed this class's properties.
#define ULMARSH_PROPERTY_SET                                  \
    template <class>                                          \
    friend class ::ulmarsh::CPropertyWrapper;                 \
    ::ulmarsh::CPropertySetImpl m_propertySet { this->GetSysObject() }

// The base-class part Base of this object as the property Name (no accessors).
#define ULMARSH_EMBEDDED_PROPERTY(Base, Name)                                 \
    class C##Name##Property : public ::ulmarsh::CPropertyWrapper<Base> {      \
    public:                                                                   \
        C##Name##Property(::ulmarsh::CPropertySetImpl& owner, Base* object)   \
            : ::ulmarsh::CPropertyWrapper<Base>(owner, object, #Name) {}      \
    };                                                                        \
    C##Name##Property m_##Name { m_propertySet, this }

// One property: its nested class and its member.
#define ULMARSH_PROPERTY_MEMBER(Kind, Name)                                   \
    class C##Name##Property : public ::ulmarsh::props::Kind {                 \
    public:                                                                   \
        explicit C##Name##Property(::ulmarsh::CPropertySetImpl& owner)        \
            : ::ulmarsh::props::Kind(owner, #Name) {}                         \
    };                                                                        \
    C##Name##Property m_##Name { m_propertySet };

// One property's getter and setter, forwarding to its member.
#define ULMARSH_PROPERTY_ACCESSORS(Kind, Name)                                               \
    virtual ::ulmarsh::props::Kind::GetType Get##Name() { return m_##Name.Get(); }           \
    virtual void Set##Name(::ulmarsh::props::Kind::SetType value) { m_##Name.Set(value); }

// One property's getter and setter as interface operations.
#define ULMARSH_PROPERTY_ABSTRACT(Kind, Name)                           \
    virtual ::ulmarsh::props::Kind::GetType Get##Name() = 0;            \
    virtual void Set##Name(::ulmarsh::props::Kind::SetType value) = 0;

#define ULMARSH_PROPERTIES(LIST) LIST(ULMARSH_PROPERTY_MEMBER)
#define ULMARSH_ACCESSORS(LIST) LIST(ULMARSH_PROPERTY_ACCESSORS)
#define ULMARSH_ABSTRACT_ACCESSORS(LIST) LIST(ULMARSH_PROPERTY_ABSTRACT)
