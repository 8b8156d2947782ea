// Declaring an object's properties from one table.
//
// A loyalty class is mostly a list of typed properties. The class writes the
// list once, as an X-macro of entries P(Kind, Name, XmlName, Start), and the
// macros below make of it the property members (a nested class
// C<Name>Property and a member m_<Name> each, built with Start), the getters
// and setters of its interfaces and of the class, and so the property-set
// order, copying, cloning and the generic XML form (CSerializible2XmlImpl),
// which writes each property under XmlName. Kind is one of ulmarsh::props
// below; Start is the value a new object holds (nullptr for Object kinds,
// whose child the class's OnCreate makes). The table's order is the property
// set's.
//
// 1. An item with the generic XML form: the whole class.
//
//   #define PAYMENT_ITEM_PROPERTIES(P)
//       P(Text, PayMeans, "paymeans", "")
//       P(Int64, Amount, "amount", 0)
//       P(Int, PartnerID, "partnerid", -1)
//   (one entry a line, each line but the last continued with a backslash)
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
//       static constexpr const char* TypeId = "CF0E0EB3-2956-43f3-B54A-A53AA244AB8B";
//       explicit CPaymentItem(ulmarsh::ISysObject* node)
//           : CObjectEx(node), CInterfaceImpl<IPaymentItem>(node),
//             CSerializible2XmlImpl<CPaymentItem>(node, &m_propertySet) {}
//       ULMARSH_ACCESSORS(PAYMENT_ITEM_PROPERTIES)    // each one "override"
//   private:
//       ULMARSH_PROPERTY_TABLE(PAYMENT_ITEM_PROPERTIES)  // m_propertySet, then m_PayMeans, ...
//   };
//
//   ULMARSH_PROPERTY_TABLE declares the property set together with the
//   properties, set first: a property built before its set would register
//   with a list that does not exist yet.
//
// 2. Older interface versions whose operations are the first ones of the
//    newest: a prefix table that the full table starts with, one interface
//    per version, and one set of class accessors, which implements them all.
//    Child objects are created in OnCreate and released in OnDestroy.
//
//   #define CHEQUE_ITEM_PROPERTIES_1_8(P) P(Text, Product, "product", "") P(Int64, Amount, "amount", 0)
//   #define CHEQUE_ITEM_PROPERTIES(P) CHEQUE_ITEM_PROPERTIES_1_8(P) P(Int, Position, "position", 2147483647)
//           P(Object<ulmarsh::IObjectCollection>, ChequeItemAttr, "ChequeItemAttr", nullptr)
//   IChequeItem_1_8:            ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES_1_8)
//   IChequeItem_1_9, IChequeItem: ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES)
//   CChequeItem:                ULMARSH_ACCESSORS(CHEQUE_ITEM_PROPERTIES)
//       OnCreate:               return m_ChequeItemAttr.Create("Collection", this) ? 0 : -1;
//       OnDestroy:              m_ChequeItemAttr.Release();
//
// 3. What is special is written by hand beside the table; the members still
//    come from the whole table, so the property set keeps its order.
//    - An interface whose operations are not in table order, or that has
//      other operations: declare its accessors one by one, in its order, with
//      ULMARSH_PROPERTY_ABSTRACT(Kind, Name).
//    - An accessor with logic (an identifier generated on first read): give
//      the plain ones with ULMARSH_PROPERTY_ACCESSORS(Kind, Name) lines and
//      write that one by hand.
//    - A hand-written XML form (masking, child elements, an element order of
//      its own): derive from CInterfaceImpl<ISerializible2Xml> instead of
//      CSerializible2XmlImpl and write SaveToXml and LoadFromXml over the
//      members (m_Name.Get(), m_Name.Set()) inside ulmarsh::AtXmlBoundary
//      (boundary.h), which turns what they throw into -1, logged once, and
//      brings the cursor back. The tests' round-trip check (tests/support)
//      fails when such a form leaves a property out.
//    - Validation reads the values through the class's accessors, so that a
//      derived class's override is honoured, inside ulmarsh::AtBoundary.
//
// 4. A class derived from another class with properties (the requests over
//    the transaction data). The base declares its ULMARSH_PROPERTY_TABLE
//    protected. The derived class declares ULMARSH_DERIVED_PROPERTY_TABLE
//    (Base, Name, XmlName, LIST): its own property set, then the base's
//    properties as one property Name (copied through the base's list and
//    written by the base's own SaveToXml inside an element XmlName), then
//    its table. Its property set replaces the base's as the object's. When
//    the derived interface repeats accessors of base properties, the derived
//    class lists them again with ULMARSH_PROPERTY_ACCESSORS (a base-class
//    accessor does not implement an operation of another interface); they
//    reach the base's stored values.
//
//   #define AUTH_REQUEST_PROPERTIES(P) P(Int64, Amount, "amount", 0) P(Text, Currency, "currency", "") ...
//   class CAuthRequest : public CTransactionData, ... {
//       ULMARSH_PROPERTY_ACCESSORS(Text, ClientID)
//       ULMARSH_ACCESSORS(AUTH_REQUEST_PROPERTIES)
//   private:
//       ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", AUTH_REQUEST_PROPERTIES)
//   };
#pragma once

#include "object_property.h"
#include "pair_list_property.h"
#include "property_set.h"
#include "property_wrapper.h"
#include "secret_str_property.h"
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
// A text that the form written for a log hides (flags bit 0).
typedef CSecretStrProperty SecretText;
// A list of string pairs, an Object<IObjectCollection> whose Start names the
// pairs' configured object name instead of nullptr.
typedef CPairListProperty PairList;

}  // namespace props
}  // namespace ulmarsh

// The class's property set and the properties of table LIST, in this order.
#define ULMARSH_PROPERTY_TABLE(LIST) \
    ULMARSH_DETAIL_PROPERTY_SET;     \
    LIST(ULMARSH_DETAIL_PROPERTY_MEMBER)

// The same for a class derived from Base, whose part Base is the property Name
// (no accessors), written inside the element XmlName, before LIST's.
#define ULMARSH_DERIVED_PROPERTY_TABLE(Base, Name, XmlName, LIST) \
    ULMARSH_DETAIL_PROPERTY_SET;                                  \
    ULMARSH_DETAIL_EMBEDDED_PROPERTY(Base, Name, XmlName);        \
    LIST(ULMARSH_DETAIL_PROPERTY_MEMBER)

// The same with the base's part after LIST's properties, for a class whose
// property set lists its own properties first.
#define ULMARSH_DERIVED_PROPERTY_TABLE_BASE_LAST(Base, Name, XmlName, LIST) \
    ULMARSH_DETAIL_PROPERTY_SET;                                            \
    LIST(ULMARSH_DETAIL_PROPERTY_MEMBER)                                    \
    ULMARSH_DETAIL_EMBEDDED_PROPERTY(Base, Name, XmlName);

// The class's getters and setters of table LIST, each overriding the
// operation of an interface.
#define ULMARSH_ACCESSORS(LIST) LIST(ULMARSH_DETAIL_ENTRY_ACCESSORS)
// The interface operations of table LIST.
#define ULMARSH_ABSTRACT_ACCESSORS(LIST) LIST(ULMARSH_DETAIL_ENTRY_ABSTRACT)

// One property's getter and setter, forwarding to its member.
#define ULMARSH_PROPERTY_ACCESSORS(Kind, Name)                     \
    ::ulmarsh::props::Kind::GetType Get##Name() override           \
    {                                                              \
        return m_##Name.Get();                                     \
    }                                                              \
    void Set##Name(::ulmarsh::props::Kind::SetType value) override \
    {                                                              \
        m_##Name.Set(value);                                       \
    }

// One property's getter and setter as interface operations.
#define ULMARSH_PROPERTY_ABSTRACT(Kind, Name)                \
    virtual ::ulmarsh::props::Kind::GetType Get##Name() = 0; \
    virtual void Set##Name(::ulmarsh::props::Kind::SetType value) = 0;

// The parts of the macros above; a class uses the macros above only.

// The list, built with the object's node. Makes CPropertyWrapper a friend, so
// that a derived class can embed this class's properties.
#define ULMARSH_DETAIL_PROPERTY_SET           \
    template <class>                          \
    friend class ::ulmarsh::CPropertyWrapper; \
    ::ulmarsh::CPropertySetImpl m_propertySet \
    {                                         \
        this->GetSysObject()                  \
    }

#define ULMARSH_DETAIL_EMBEDDED_PROPERTY(Base, Name, XmlName)                  \
    class C##Name##Property : public ::ulmarsh::CPropertyWrapper<Base>         \
    {                                                                          \
    public:                                                                    \
        C##Name##Property(::ulmarsh::CPropertySetImpl& owner, Base* object)    \
            : ::ulmarsh::CPropertyWrapper<Base>(owner, object, #Name, XmlName) \
        {                                                                      \
        }                                                                      \
    };                                                                         \
    C##Name##Property m_##Name                                                 \
    {                                                                          \
        m_propertySet, this                                                    \
    }

#define ULMARSH_DETAIL_PROPERTY_MEMBER(Kind, Name, XmlName, Start)     \
    class C##Name##Property : public ::ulmarsh::props::Kind            \
    {                                                                  \
    public:                                                            \
        explicit C##Name##Property(::ulmarsh::CPropertySetImpl& owner) \
            : ::ulmarsh::props::Kind(owner, #Name, XmlName, Start)     \
        {                                                              \
        }                                                              \
    };                                                                 \
    C##Name##Property m_##Name{m_propertySet};

#define ULMARSH_DETAIL_ENTRY_ACCESSORS(Kind, Name, XmlName, Start) ULMARSH_PROPERTY_ACCESSORS(Kind, Name)
#define ULMARSH_DETAIL_ENTRY_ABSTRACT(Kind, Name, XmlName, Start) ULMARSH_PROPERTY_ABSTRACT(Kind, Name)
