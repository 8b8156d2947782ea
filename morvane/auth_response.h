// CAuthResponse: the processing centre's answer to an authorisation and to
// several other operations, with the link to the request it answers.
#pragma once

#include "auth_response_interface.h"
#include "cheque.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "property_table.h"
#include "python_object.h"
#include "serializible2xml_interface.h"

namespace loyalty {

// CardInfo holds ICardInfoItem entries, FmtCardInfo IFmtCardInfoItem, Cheque
// cheque items, AccStatementInfo statement items, EventInfo IEventItem.
// Transaction is the request answered.
#define AUTH_RESPONSE_PROPERTIES(P)                                                      \
    P(Int, Status, "StatusCode", -1)                                                     \
    P(Text, StatusDesc, "StatusDesc", "")                                                \
    P(Text, ChequeMessage, "ChequeMessage", "")                                          \
    P(Text, OperatorMessage, "OperatorMessage", "")                                      \
    P(Int64, TransactionID, "PCID", 0)                                                   \
    P(Int64, MaxChequePoints, "MaxChequePoints", 0)                                      \
    P(Object<ITransaction>, Transaction, "Transaction", nullptr)                         \
    P(Object<ulmarsh::IObjectCollection>, CardInfo, "CardInfoItems", nullptr)            \
    P(Object<ulmarsh::IObjectCollection>, FmtCardInfo, "FmtCardInfoItems", nullptr)      \
    P(Object<ulmarsh::IObjectCollection>, Cheque, "Cheque", nullptr)                     \
    P(Object<ulmarsh::IObjectCollection>, AccStatementInfo, "AccStatementInfo", nullptr) \
    P(Object<ulmarsh::IObjectCollection>, EventInfo, "Events", nullptr)                  \
    P(Int64, MinChequePoints, "MinChequePoints", 0)

// Answers the three versions of IAuthResponse, all reaching the same
// operations. No lock: one thread uses a response at a time.
class CAuthResponse : public ulmarsh::CObjectEx,
                      public ulmarsh::CInterfaceImpl<IAuthResponse_1_10>,
                      public ulmarsh::CInterfaceImpl<IAuthResponse_1_8>,
                      public ulmarsh::CInterfaceImpl<IAuthResponse>,
                      public ulmarsh::CInterfaceImpl<ITransactionLinker>,
                      public ulmarsh::CInterfaceImpl<ulmarsh::ISerializible2Xml>,
                      public CPythonObjectImpl<IAuthResponse>,
                      public CCheque
{
public:
    static constexpr const char* TypeId = "04870779-BD0B-450f-9CAF-931C9B2E0589";

    explicit CAuthResponse(ulmarsh::ISysObject* node);

    // Creates the five lists (-1 when one cannot be made), then the
    // framework object's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    const char* GetClassId() override;

    ULMARSH_ACCESSORS(AUTH_RESPONSE_PROPERTIES)

    // CCheque
    ulmarsh::IObjectCollection* GetChequeCollection() override { return m_Cheque.Get(); }
    void SetChequeCollection(ulmarsh::IObjectCollection* list) override { m_Cheque.Set(list); }
    ulmarsh::IObject* GetChequeOwner() override { return this; }

    // The linked transaction's; throw CException -401 without one.
    ulmarsh::IObjectCollection* GetExtensions() override;
    void SetExtensions(ulmarsh::IObjectCollection* extensions) override;
    void Clear() override;
    // The optional "Transaction" element holding the linked request's own
    // form, the attributes "StatusCode", "StatusDesc", "ChequeMessage",
    // "OperatorMessage", "PCID", "MaxChequePoints", "MinChequePoints", then
    // the elements "CardInfoItems", "FmtCardInfoItems" ("item" each),
    // "Cheque", "AccStatementInfo" and "Events" (the lists' own forms). 0, or
    // -1 (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form: a "Transaction" element links a new plain transaction;
    // a missing number reads as 0 (Status too), a missing text as ""; a list
    // whose element is missing keeps its content. 0, or -1 (logged).
    int LoadFromXml(ulmarsh::IXml* node) override;
    // Copies the values onto target's authorisation-response part; false
    // when target is no authorisation response of this module.
    virtual bool CopyTo(const ulmarsh::SI<ulmarsh::Interface>& target);

protected:
    ULMARSH_PROPERTY_TABLE(AUTH_RESPONSE_PROPERTIES)

private:
    // The "item" elements of the cursor element as new items of the
    // configured name itemName, in a new list.
    template <class Item, class Fill>
    ulmarsh::SI<ulmarsh::IObjectCollection> ReadItems(ulmarsh::CXmlNavigator& xml, const char* itemName, Fill fill);
    // A list written by its own XML form into a new child element tag.
    void SaveList(ulmarsh::CXmlNavigator& xml, const char* tag, ulmarsh::IObjectCollection* list, int flags,
                  const char* failure);
    // A new list read by its own XML form from the child element tag; NULL
    // when there is no such element.
    ulmarsh::SI<ulmarsh::IObjectCollection> LoadList(ulmarsh::CXmlNavigator& xml, const char* tag, const char* failure);
};

}  // namespace loyalty
