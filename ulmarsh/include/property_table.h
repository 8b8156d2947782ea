// Declaring an object's properties from one table.
//
// A loyalty class is mostly a list of typed properties. The class writes the
// list once, as an X-macro of entries P(Kind, Name), and the macros below make
// of it the property members (a nested class C<Name>Property and a member
// m_<Name> each), the getters and setters of its interfaces and of the class,
// and so the property-set order, copying, cloning and the generic XML form.
// Kind is one of ulmarsh::props below; Name is the property's name and its
// XML attribute or element name. The table's order is the property set's.
//
// 1. An item with the generic XML form: the whole class.
//
//   #define PAYMENT_ITEM_PROPERTIES(P) P(Text, PayMeans) P(Int64, Amount)
//   (a longer table takes one entry a line, the lines continued with
//   backslashes)
//
//   class IPaymentItem : public ulmarsh::Interface {
//   public:
//       static constexpr const char* IID = "loyalty::IPaymentItem(1.8)";
//       ULMARSH_ABSTRACT_ACCESSORS(PAYMENT_ITEM_PROPERTIES)  // GetPayMeans, SetPayMeans, GetAmount, SetAmount
//   };
//
//   class CPaymentItem : public ulmarsh::CObjectEx,
//                        public ulmarsh::CInterfaceImpl<IPaymentItem>,
//                        public ulmarsh::CSerializible2XmlImpl<CPaymentItem> {
//   public:
//       static constexpr const char* TypeId = "CF0E0EB3-2956-43f3-B54A-A53AA244AB8B";
//       explicit CPaymentItem(ulmarsh::ISysObject* node)
//           : CObjectEx(node), CInterfaceImpl<IPaymentItem>(node),
//             CSerializible2XmlImpl<CPaymentItem>(node, &m_propertySet) {}
//       ULMARSH_ACCESSORS(PAYMENT_ITEM_PROPERTIES)
//   private:
//       ULMARSH_PROPERTY_SET;                        // the list, before the properties
//       ULMARSH_PROPERTIES(PAYMENT_ITEM_PROPERTIES)  // m_PayMeans, m_Amount
//   };
//
// 2. Older interface versions whose operations are the first ones of the
//    newest: a prefix table that the full table starts with, one interface
//    per version, and one set of class accessors, which implements them all.
//    Start values other than "", 0, 0.0, false and empty are set in the
//    constructor body, after every property is registered; child objects are
//    created in OnCreate and released in OnDestroy.
//
//   #define CHEQUE_ITEM_PROPERTIES_1_8(P) P(Text, Product) P(Double, Quantity) P(Int64, Amount)
//   #define CHEQUE_ITEM_PROPERTIES(P) CHEQUE_ITEM_PROPERTIES_1_8(P) P(Int, Position)
//           P(Object<ulmarsh::IObjectCollection>, ChequeItemAttr)
//   IChequeItem_1_8:            ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES_1_8)
//   IChequeItem_1_9, IChequeItem: ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES)
//   CChequeItem:                ULMARSH_ACCESSORS(CHEQUE_ITEM_PROPERTIES)
//       constructor body:       m_Position.Set(2147483647);
//       OnCreate:               return m_ChequeItemAttr.Create("Collection", this) ? 0 : -1;
//       OnDestroy:              m_ChequeItemAttr.Release();
//
// 3. What is special is written by hand beside the table; the members still
//    come from the whole table, so the property set keeps its order.
//    - An interface whose operations are not in table order, or that has
//      other operations: declare its accessors one by one, in its order, with
//      ULMARSH_PROPERTY_ABSTRACT(Kind, Name).
//    - An accessor with logic (an identifier generated on first read): give
//      the plain ones with ULMARSH_PROPERTY_ACCESSORS(Kind, Name) lines, or a
//      second table of the plain entries, and write that one by hand.
//    - A hand-written XML form: derive from CInterfaceImpl<ISerializible2Xml>
//      instead of CSerializible2XmlImpl and write SaveToXml and LoadFromXml
//      over the members (m_Name.Get(), m_Name.Set()) with a CXmlNavigator.
//    - Validation reads the values through the class's accessors, so that a
//      derived class's override is honoured.
//
// 4. A class derived from another class with properties (the requests over
//    the transaction data). The base declares its ULMARSH_PROPERTY_SET and
//    ULMARSH_PROPERTIES protected. The derived class declares its own
//    ULMARSH_PROPERTY_SET, then ULMARSH_EMBEDDED_PROPERTY(Base, Name) (the
//    base's properties as one property, copied through the base's list and
//    written by the base's own SaveToXml inside an element Name), then its
//    table. Its property set replaces the base's as the object's. When the
//    derived interface repeats accessors of base properties, the derived class
//    lists them again with ULMARSH_ACCESSORS of a table of those entries (a
//    base-class accessor does not implement an operation of another
//    interface); they reach the base's stored values.
//
//   #define AUTH_REQUEST_PROPERTIES(P) P(Int64, Amount) P(Text, Currency) ...
//   #define TRANSACTION_CLIENT_ACCESSORS(P) P(Text, ClientID) P(Int, ClientIDType) ...
//   class CAuthRequest : public CTransactionData, ... {
//       ULMARSH_ACCESSORS(TRANSACTION_CLIENT_ACCESSORS)
//       ULMARSH_ACCESSORS(AUTH_REQUEST_PROPERTIES)
//   private:
//       ULMARSH_PROPERTY_SET;
//       ULMARSH_EMBEDDED_PROPERTY(CTransactionData, Transaction);
//       ULMARSH_PROPERTIES(AUTH_REQUEST_PROPERTIES)
//   };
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
