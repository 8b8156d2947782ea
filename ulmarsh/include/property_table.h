// Declaring an object's properties from one table.
//
// A class writes its property list once, as an X-macro of entries
// P(Kind, Name): Kind one of ulmarsh::props below, Name the property's name,
// which is also its XML name. The table's order is the order of the property
// set, of copying and of the XML form. An older interface version whose
// operations are a prefix of the newer one's gets a prefix table, which the
// newer table starts with: #define ITEM(P) ITEM_1_8(P) P(Int, Position) ...
//
//   #define PAYMENT_ITEM_PROPERTIES(P)   (lines continued with backslashes)
//       P(Text, PayMeans)
//       P(Int64, Amount)
//
//   class IPaymentItem : public ulmarsh::Interface {
//   public:
//       static constexpr const char* IID = "loyalty::IPaymentItem(1.8)";
//       ULMARSH_ABSTRACT_ACCESSORS(PAYMENT_ITEM_PROPERTIES)  // GetPayMeans, SetPayMeans, ...
//   };
//
//   class CPaymentItem : public ulmarsh::CObjectEx,
//                        public ulmarsh::CInterfaceImpl<IPaymentItem>,
//                        public ulmarsh::CSerializible2XmlImpl<CPaymentItem> {
//   public:
//       static constexpr const char* CLSID = "CF0E0EB3-2956-43f3-B54A-A53AA244AB8B";
//       explicit CPaymentItem(ulmarsh::ISysObject* node)
//           : CObjectEx(node), CInterfaceImpl<IPaymentItem>(node),
//             CSerializible2XmlImpl<CPaymentItem>(node, &m_propertySet) {}
//       ULMARSH_ACCESSORS(PAYMENT_ITEM_PROPERTIES)
//   private:
//       ULMARSH_PROPERTY_SET;                         // the list, before the properties
//       ULMARSH_PROPERTIES(PAYMENT_ITEM_PROPERTIES)   // m_PayMeans, m_Amount
//   };
//
// Each entry gives a nested class C<Name>Property of its kind and a member
// m_<Name>. A class derived from another class with properties puts
// ULMARSH_EMBEDDED_PROPERTY(Base, Name) between ULMARSH_PROPERTY_SET and its
// table. Start values other than empty, 0, 0.0 and false are set in the
// constructor body, after every property is registered. The per-entry macros
// (ULMARSH_PROPERTY_MEMBER, ULMARSH_PROPERTY_ACCESSORS,
// ULMARSH_PROPERTY_ABSTRACT) serve a class whose accessors are partly written
// by hand.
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
